// An answer as a batch record carries it, on any bytes.
// Invariants: the quick check says what the library's reader says (but for a byte-order mark and
// a NUL, which it refuses); the record is one line of valid JSON whose answer is the value the
// bytes hold (after a leading byte-order mark), or their text as a string.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/json_compact.hpp"
#include "fuzz/fuzz_support.hpp"
#include "qv_cli/batch_record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The library's reader recurses once per level.
  if (qvfuzz::json_depth(bytes) > 200) return 0;
  // A leading byte-order mark is dropped from the answer; the value is what follows it.
  const std::string_view value_text = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
  const bool lenient_spot = value_text.starts_with("\xEF\xBB\xBF") || value_text.find('\0') != std::string_view::npos;
  const bool library = nlohmann::json::accept(value_text.begin(), value_text.end());
  const bool quick = qv::is_one_json_value(value_text);
  qvfuzz::require(quick == (library && !lenient_spot), "the quick check and the library's reader disagree", bytes);

  qv::Outcome outcome = qv::Outcome::answered(qv::ByteBuffer(bytes), 200, "OK");
  const qv::BatchRecord record = qv::outcome_record(1, std::nullopt, std::move(outcome));
  std::string line;
  (void)qv::put_record(record, [&](std::string_view piece) {
    line.append(piece);
    return true;
  });
  qvfuzz::require(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1,
                  "a record is not one line", bytes);
  const auto value = nlohmann::json::parse(line, nullptr, false);
  qvfuzz::require(!value.is_discarded() && value.is_object() && value.contains("answer"), "a record is not valid JSON",
                  bytes);
  if (quick) {
    qvfuzz::require(value["answer"] == nlohmann::json::parse(value_text), "the answer is not the value sent", bytes);
  } else {
    qvfuzz::require(value["answer"].is_string(), "an answer that is no JSON value is not a string", bytes);
  }
  return 0;
}
