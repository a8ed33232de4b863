// The IPC answer reader on any bytes one read can return (at most 256 in the product; longer
// inputs are read too, the reader itself has no such limit).
// Invariant: a port comes only from an object whose `port` member is a non-negative integer of
// at most 65535 or text by the port text rule, and it is that value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.hpp"
#include "net/port_discovery.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  const std::optional<std::uint16_t> port = qv::port_from_ipc_answer(answer);
  if (!port) return 0;

  const std::string shown = std::to_string(*port);
  const auto value = nlohmann::json::parse(answer, nullptr, false);
  qvfuzz::require(!value.is_discarded() && value.is_object() && value.contains("port"),
                  "a port from an answer without a port member", answer);
  const auto& member = value["port"];
  if (member.is_number_unsigned()) {
    qvfuzz::require(member.get<std::uint64_t>() == *port, "the port is not the answer's number", answer);
  } else {
    qvfuzz::require(member.is_string(), "a port from a member that is neither number nor text", answer);
    // "+", then digits; leading zeros allowed.
    std::string_view text = member.get_ref<const std::string&>();
    if (text.starts_with('+')) text.remove_prefix(1);
    while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
    qvfuzz::require(text == shown, "the port is not the answer's text", answer);
  }
  return 0;
}
