#pragma once
// Command-line flags of the stand-in desktop application, including the fault modes the tests use.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace standin {

inline constexpr const char* kDefaultIpcPath = "/tmp/Quorvanta-cli";

struct Options {
  std::uint16_t port = 0;  // 0: any free port
  bool ipc = true;
  std::string ipc_path = kDefaultIpcPath;

  // HTTP fault modes.
  std::chrono::milliseconds delay_head{0};
  bool stall_body = false;
  bool close_early = false;
  bool chunked = false;
  bool until_close = false;
  bool hold = false;  // never answer: wait for the client to leave, and log when it does
  unsigned status = 200;
  std::optional<std::string> body;  // exact bytes from --body-hex or --body-size instead of the echo
  std::size_t chunk_size = 16;      // small by default, so even short bodies span several chunks

  // IPC fault modes.
  bool ipc_silent = false;
  bool ipc_long = false;
  bool ipc_until_eof = false;  // read until the client closes its sending side, then answer
  std::optional<std::string> ipc_answer;
};

struct HelpRequested {};
struct UsageError {
  std::string message;
};

using ParseResult = std::variant<Options, HelpRequested, UsageError>;

// `ipc_path` is the socket path used unless --ipc names another (QV_IPC_SOCKET or the default).
ParseResult parse_options(int argc, char** argv, std::string ipc_path = kDefaultIpcPath);

std::string usage_text();

// `size` bytes of JSON-like records (valid UTF-8, some of it beyond ASCII), padded with blanks at
// the end so no character is cut. The same size always gives the same bytes.
std::string sized_body(std::size_t size);

// `size` bytes (at least 128) of one JSON object, {"code":0,"msg":"success","data":{"list":[...],
// "total":N}}, whose list holds as many small records as fit, padded with blanks at the end.
std::string sized_json_body(std::size_t size);

}  // namespace standin
