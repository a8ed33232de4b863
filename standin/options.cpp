/*
 * Turns the command line into a set of options, a request for help or a usage error, and builds
 * the generated bodies while doing so. Arguments are read left to right, and the first bad one
 * ends the parse. Conflicts between flags are checked after the loop, so their order on the
 * command line does not matter. Because a body is made once here, the server answers each request
 * from the same bytes without building them again.
 */
#include "options.hpp"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace standin {
namespace {

// The whole text must be digits: a sign, a space or a tail as in "80x" gives nothing, and so does
// a number too big for the type. The limit is checked before callers narrow the value, so port
// 65536 is refused instead of wrapping to 0. Lower bounds are left to the callers.
std::optional<unsigned long long> parse_decimal(std::string_view text, unsigned long long max) {
  if (text.empty()) return std::nullopt;
  unsigned long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two digits make one byte, in either case: "7B0a" gives 7*16+11 = 123 and then 10. An odd length
// or one bad digit rejects the whole text.
std::optional<std::string> decode_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = hex_digit(hex[i]);
    int lo = hex_digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

}  // namespace

// The ranges and defaults are written out by hand, so a change to a check in parse_options has to
// be repeated here. It is printed for --help and after a usage error.
std::string usage_text() {
  return "usage: qv-standin [--port N] [--ipc PATH | --no-ipc] [HTTP fault] [IPC fault]\n"
         "  --port N            listen on 127.0.0.1:N (0 or absent: a free port); prints port=N\n"
         "  --ipc PATH          IPC socket path (default: $QV_IPC_SOCKET, else /tmp/Quorvanta-cli)\n"
         "  --no-ipc            serve no IPC socket\n"
         "HTTP (default: 200 with a JSON echo of the request):\n"
         "  --delay-head-ms N   sleep N ms before sending the response head\n"
         "  --status N          answer with status N (100-599)\n"
         "  --body-hex HEX      answer with these exact body bytes\n"
         "  --body-size N       answer with N bytes of JSON-like text (up to 4 GiB)\n"
         "  --json-body-size N  answer with N bytes of one JSON object holding a list of records\n"
         "  --chunk-size N      bytes per chunk with --chunked (default 16)\n"
         "  --stall-body        send Content-Length 100 and 10 bytes, then hang\n"
         "  --close-early       read the request, close without answering\n"
         "  --chunked           send the body chunked\n"
         "  --until-close       no Content-Length; the body ends when the connection closes\n"
         "  --hold              read the request and never answer; log it with its body, and\n"
         "                      log again when the client closes the connection\n"
         "IPC (default: {\"port\":N} for {\"action\":\"getPort\"}):\n"
         "  --ipc-silent        accept connections, never answer\n"
         "  --ipc-long          answer with a valid JSON object longer than 256 bytes\n"
         "  --ipc-until-eof     answer only after the client closes its sending side\n"
         "  --ipc-answer TEXT   answer with these exact bytes\n"
         "Barriers: GET /_standin/barrier, and {\"action\":\"barrier\"} on the IPC socket, are\n"
         "  answered once every connection accepted before them has closed (at most 10 s).\n"
         "Environment: QV_STANDIN_EXPECT_KEY, the API key that counts as \"match\";\n"
         "  QV_IPC_SOCKET, the IPC socket path when --ipc is not given (as for qv-cli).\n";
}

// Returns exactly `size` bytes. Each record takes 48 bytes, so 100 gives two records and 4 spaces.
// Only whole records are added, which keeps the two-byte é from being cut and the text valid
// UTF-8.
std::string sized_body(std::size_t size) {
  std::string body;
  body.reserve(size);
  char record[64];
  for (unsigned long n = 0;; ++n) {
    const int length = std::snprintf(record, sizeof record,
                                     "{\"id\":%08lu,\"name\":\"caf\xC3\xA9 %05lu\",\"ok\":true},\n", n, n % 100000);
    if (body.size() + static_cast<std::size_t>(length) > size) break;
    body.append(record, static_cast<std::size_t>(length));
  }
  body.append(size - body.size(), ' ');
  return body;
}

// Returns `size` bytes that parse as one JSON object, with `total` equal to the number of records.
// For 128, the opening takes 42 bytes and one record 39; a second would not leave room for the
// end, so the object closes at 94 bytes and 34 spaces follow, which JSON allows. The fixed parts
// alone need 55 bytes, so a smaller size would give a longer result; parse_options asks for at
// least 128.
std::string sized_json_body(std::size_t size) {
  std::string body = R"({"code":0,"msg":"success","data":{"list":[)";
  const std::string end_of_list = "],\"total\":";
  char record[80];
  unsigned long n = 0;
  for (;; ++n) {
    // The comma goes before each record but the first, so the list never ends in one, wherever the
    // loop stops.
    const int length = std::snprintf(record, sizeof record, "%s{\"id\":%lu,\"name\":\"caf\xC3\xA9 %05lu\",\"ok\":true}",
                                     n == 0 ? "" : ",", n + 1, n % 100000);
    // Room left for the end: the list's closer, the total and the two closing braces.
    if (body.size() + static_cast<std::size_t>(length) + end_of_list.size() + 24 > size) break;
    body.append(record, static_cast<std::size_t>(length));
  }
  // `n` was not raised for the record that did not fit, so it is the count of those added. The 24
  // bytes kept free hold the longest 64-bit number, 20 digits, and the two braces.
  body += end_of_list + std::to_string(n) + "}}";
  if (body.size() < size) body.append(size - body.size(), ' ');
  return body;
}

// `ipc_path` is the fallback that --ipc replaces. When a flag is repeated the last value wins, and
// the three flags that set a body share one field, so the last of them wins too. Help is returned
// as soon as it is reached, before the conflict checks, but a bad argument ahead of it is reported
// first.
ParseResult parse_options(int argc, char** argv, std::string ipc_path) {
  Options opt;
  opt.ipc_path = std::move(ipc_path);
  // The path always starts out with a fallback, so the field itself cannot show whether --ipc was
  // used.
  bool ipc_path_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view flag = argv[i];
    // Moves `i` on, so the loop does not read the value as a flag. The next argument is taken
    // whatever it looks like: "--port --hold" reports '--hold' as an invalid port.
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    auto missing = [&] { return UsageError{"missing value for " + std::string(flag)}; };
    auto invalid = [&](std::string_view v) {
      return UsageError{"invalid value for " + std::string(flag) + ": '" + std::string(v) + "'"};
    };

    if (flag == "--help" || flag == "-h") return HelpRequested{};
    if (flag == "--port") {
      auto v = value();
      if (!v) return missing();
      auto n = parse_decimal(*v, 65535);
      if (!n) return invalid(*v);
      opt.port = static_cast<std::uint16_t>(*n);
    } else if (flag == "--ipc") {
      auto v = value();
      if (!v) return missing();
      if (v->empty()) return invalid(*v);
      opt.ipc_path = std::string(*v);
      ipc_path_given = true;
    } else if (flag == "--no-ipc") {
      opt.ipc = false;
    } else if (flag == "--delay-head-ms") {
      auto v = value();
      if (!v) return missing();
      // At most one hour.
      auto n = parse_decimal(*v, 3'600'000);
      if (!n) return invalid(*v);
      opt.delay_head = std::chrono::milliseconds(*n);
    } else if (flag == "--status") {
      auto v = value();
      if (!v) return missing();
      auto n = parse_decimal(*v, 599);
      // The empty result is tested first, because reading `*n` without a value is undefined.
      if (!n || *n < 100) return invalid(*v);
      opt.status = static_cast<unsigned>(*n);
    } else if (flag == "--body-hex") {
      auto v = value();
      if (!v) return missing();
      auto bytes = decode_hex(*v);
      if (!bytes) return invalid(*v);
      opt.body = std::move(*bytes);
    } else if (flag == "--body-size") {
      auto v = value();
      if (!v) return missing();
      auto n = parse_decimal(*v, 4ULL << 30);
      if (!n) return invalid(*v);
      opt.body = sized_body(static_cast<std::size_t>(*n));
    } else if (flag == "--json-body-size") {
      auto v = value();
      if (!v) return missing();
      auto n = parse_decimal(*v, 1ULL << 30);
      if (!n || *n < 128) return invalid(*v);
      opt.body = sized_json_body(static_cast<std::size_t>(*n));
    } else if (flag == "--chunk-size") {
      auto v = value();
      if (!v) return missing();
      auto n = parse_decimal(*v, 1ULL << 30);
      // Zero would keep the chunk loop in write_answer from ever advancing.
      if (!n || *n == 0) return invalid(*v);
      opt.chunk_size = static_cast<std::size_t>(*n);
    } else if (flag == "--stall-body") {
      opt.stall_body = true;
    } else if (flag == "--close-early") {
      opt.close_early = true;
    } else if (flag == "--chunked") {
      opt.chunked = true;
    } else if (flag == "--until-close") {
      opt.until_close = true;
    } else if (flag == "--hold") {
      opt.hold = true;
    } else if (flag == "--ipc-silent") {
      opt.ipc_silent = true;
    } else if (flag == "--ipc-long") {
      opt.ipc_long = true;
    } else if (flag == "--ipc-until-eof") {
      opt.ipc_until_eof = true;
    } else if (flag == "--ipc-answer") {
      auto v = value();
      if (!v) return missing();
      opt.ipc_answer = std::string(*v);
    } else {
      return UsageError{"unknown argument '" + std::string(flag) + "'"};
    }
  }

  // Each of these decides by itself how an answer ends or whether there is one. Status, delay and
  // body are not counted and may go with any of them.
  int framing = int(opt.stall_body) + int(opt.close_early) + int(opt.chunked) + int(opt.until_close) + int(opt.hold);
  if (framing > 1)
    return UsageError{"--stall-body, --close-early, --chunked, --until-close and --hold exclude each other"};
  // The answer text counts by being given, not by its length, so an empty one still excludes the
  // other modes.
  int ipc_modes = int(opt.ipc_silent) + int(opt.ipc_long) + int(opt.ipc_until_eof) + int(opt.ipc_answer.has_value());
  if (ipc_modes > 1) return UsageError{"--ipc-silent, --ipc-long, --ipc-until-eof and --ipc-answer exclude each other"};
  // A path from the environment is no conflict, since only --ipc sets `ipc_path_given`.
  if (!opt.ipc && (ipc_modes > 0 || ipc_path_given))
    return UsageError{"--no-ipc cannot be combined with other IPC flags"};
  return opt;
}

}  // namespace standin
