// JSON-RPC lines through qv-mcp's dispatcher, tool calls included: every tool is served, and
// calls that pass the argument check go as far as finding the application (there is none, so
// nothing is sent). Input: the lines of a session, separated by line feeds.
// Invariants: nothing crashes or hangs whatever the nesting or size; every line written is one
// JSON-RPC response object.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_tree.hpp"
#include "engine/session.hpp"
#include "fuzz/fuzz_support.hpp"
#include "mcp/client_session.hpp"
#include "mcp/dispatcher.hpp"

namespace {

using qv::Json;
using qvfuzz::require;

// Every line the dispatcher writes, from the reader's thread and the workers alike.
class Recorder final : public qv::mcp::Channel {
 public:
  bool send(std::string_view line) override {
    const std::lock_guard lock(mutex_);
    text_ += line;
    return true;
  }
  void reply(std::string_view line) override { send(line); }
  std::string text() {
    const std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto out = std::make_shared<Recorder>();
  {
    const qv::World world{[](const char*) -> std::optional<std::string_view> { return std::nullopt; },
                          "/nonexistent/qv-fuzz-ipc", -1, -1, -1};
    qv::Session session(world, qv::DebugTrace{});
    const auto client = std::make_shared<qv::mcp::ClientSession>();
    qv::mcp::Gating every;
    every.allow_destructive = true;
    every.groups = {"all"};
    qv::mcp::Dispatcher dispatcher(session, every, qv::GivenOptions(qv::global_options().size()));
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
      const std::size_t end = input.find('\n');
      const std::string_view line = input.substr(0, end);
      if (!line.empty()) dispatcher.handle(line, client, out);
      if (end == std::string_view::npos) break;
      input.remove_prefix(end + 1);
    }
  }  // the dispatcher waits for its calls here
  const std::string written = out->text();
  std::string_view rest = written;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    require(end != std::string_view::npos, "a response line without its line feed");
    const std::string_view line = rest.substr(0, end);
    Json response;
    try {
      response = Json::parse(line);
    } catch (const Json::exception&) {
      require(false, "a response line that is not JSON", line.substr(0, 200));
    }
    require(response.is_object() && response.value("jsonrpc", "") == "2.0", "not a JSON-RPC response",
            line.substr(0, 200));
    require(response.contains("result") != response.contains("error"), "neither result nor error", line.substr(0, 200));
    rest.remove_prefix(end + 1);
  }
  return 0;
}
