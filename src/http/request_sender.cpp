// The only unit that includes the networking library: it is slow to compile, keep it alone.
#include "http/request_sender.hpp"

#include <array>
#include <exception>
#include <iterator>
#include <limits>
#include <sstream>
#include <string_view>
#include <variant>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "http/escape.hpp"
#include "http/output.hpp"

namespace qv {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// Longer limits count as none: clock deadlines are 64-bit nanoseconds and overflow near 292 years.
constexpr std::uint64_t kMaxLimitSeconds = 100ULL * 366 * 24 * 60 * 60;
// Room for any sane response head; the body itself has no size limit.
constexpr std::uint32_t kHeaderLimitBytes = 1024 * 1024;

// A failure is reported as one line meant for debugging:
//   qvhttp error: RequestError(kind=<kind>, url="<url>", cause=<cause>)
// <kind>: connect, timeout, write, read of the head, read of the body, protocol,
//         invalid header value, internal.
// <cause>:
//   OsError(code=<n>, text="<text>")                       system and generic error categories
//   ProtocolError(category="<name>", code=<n>, text="<text>")  any other category (parser, stream)
//   Deadline(seconds=<limit>, phase="<phase>")              the time limit passed in <phase>
//   InvalidHeaderValue(header="<name>")                     the value itself is never shown
//   Exception(text="<what>")                                anything unexpected
// Quoted text escapes " and \ and writes control bytes as \xHH, so the dump stays on one line.
constexpr std::string_view kClientName = "qvhttp";

std::string quote(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string failure_text(std::string_view kind, std::string_view url, const std::string& cause) {
  std::string out(kClientName);
  out += " error: RequestError(kind=";
  out += kind;
  out += ", url=";
  out += quote(url);
  out += ", cause=";
  out += cause;
  out += ')';
  return out;
}

bool is_os_category(const beast::error_code& ec) {
  return ec.category() == boost::system::system_category() ||
         ec.category() == boost::system::generic_category();
}

std::string describe(const beast::error_code& ec) {
  const std::string code = std::to_string(ec.value());
  if (is_os_category(ec)) return "OsError(code=" + code + ", text=" + quote(ec.message()) + ")";
  return "ProtocolError(category=" + quote(ec.category().name()) + ", code=" + code +
         ", text=" + quote(ec.message()) + ")";
}

std::string deadline(std::chrono::seconds limit, std::string_view phase) {
  return "Deadline(seconds=" + std::to_string(limit.count()) + ", phase=" + quote(phase) + ")";
}

std::optional<http::verb> method_verb(std::string_view method) {
  std::string upper(method);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  static constexpr std::array<std::pair<std::string_view, http::verb>, 5> kMethods{{
      {"GET", http::verb::get},
      {"POST", http::verb::post},
      {"PUT", http::verb::put},
      {"DELETE", http::verb::delete_},
      {"PATCH", http::verb::patch},
  }};
  for (const auto& [name, verb] : kMethods) {
    if (upper == name) return verb;
  }
  return std::nullopt;
}

// Control bytes would let a key end the header line and smuggle in headers of its own.
bool is_valid_header_value(std::string_view value) {
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
  }
  return true;
}

// Paths carry user-given identifiers appended raw. Bytes that cannot stand in a path on the wire
// (controls, blanks, non-ASCII, and '?' or '#' that would cut the identifier short) are
// percent-encoded so the identifier reaches the server whole and nothing is injected.
std::string request_target(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kKept = "-._~!$&'()*+,;=:@/%";
  std::string out;
  out.reserve(path.size());
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    const bool alnum = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    if (alnum || kKept.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

// One exchange on one io_context: connect, write and read the head under one deadline,
// then the body under a fresh deadline of the same length.
class Exchange {
 public:
  Exchange(const HttpClient& client, std::uint16_t port, std::string url,
           http::request<http::string_body> request)
      : limit_(client.limit),
        trace_(client.trace),
        endpoint_(net::ip::address_v4::loopback(), port),
        url_(std::move(url)),
        request_(std::move(request)) {
    parser_.header_limit(kHeaderLimitBytes);
    // The largest limit, not boost::none: this library version compares none as "exceeded".
    parser_.body_limit(std::numeric_limits<std::uint64_t>::max());
  }

  RequestOutcome run() {
    trace_head();
    arm_deadline();
    stream_.async_connect(endpoint_, [this](beast::error_code ec) { on_connect(ec); });
    io_.run();
    if (failure_) {
      RequestOutcome outcome = RequestOutcome::failure(std::move(*failure_));
      outcome.refused = refused_;
      return outcome;
    }
    RequestOutcome outcome = RequestOutcome::response(decode_utf8_lossy(parser_.get().body()));
    outcome.status = parser_.get().result_int();
    outcome.reason = printable_reason(parser_.get().reason());
    return outcome;
  }

 private:
  void trace(const std::string& text) const {
    if (trace_) trace_(text);
  }

  std::string since_start() const {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start_).count()) + " ms";
  }

  // The request head line by line, in wire order with the key replaced, and the body's size.
  void trace_head() const {
    if (!trace_) return;
    trace("request: " + std::string(request_.method_string()) + " " + std::string(request_.target()) + " HTTP/1.1");
    for (const auto& field : request_) {
      const bool is_key = field.name() == http::field::authorization;
      const std::string value = is_key ? "Bearer " + std::string(kRedactedKey) : std::string(field.value());
      trace("request: " + escape_bytes(field.name_string(), 100) + ": " + escape_bytes(value, 200));
    }
    trace("request: body " + std::to_string(request_.body().size()) + " bytes");
  }

  static std::string printable_reason(std::string_view reason) {
    std::string out = decode_utf8_lossy(reason);
    for (char& c : out) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return out;
  }

  void arm_deadline() {
    if (limit_) {
      stream_.expires_after(*limit_);
    } else {
      stream_.expires_never();
    }
  }

  void on_connect(beast::error_code ec) {
    if (ec) {
      refused_ = ec == net::error::connection_refused;
      return fail("connect", "connect", ec);
    }
    trace("connected after " + since_start());
    http::async_write(stream_, request_,
                      [this](beast::error_code ec, std::size_t) { on_write(ec); });
  }

  void on_write(beast::error_code ec) {
    if (ec) return fail("write", "write", ec);
    trace("request written after " + since_start());
    http::async_read_header(stream_, buffer_, parser_,
                            [this](beast::error_code ec, std::size_t) { on_head(ec); });
  }

  void on_head(beast::error_code ec) {
    if (ec) {
      // The parser's own errors mean the peer did not speak HTTP (or hung up instead of answering).
      const bool malformed =
          ec.category() == http::make_error_code(http::error::bad_version).category();
      return fail(malformed ? "protocol" : "read of the head", "read of the head", ec);
    }
    trace("answer: " + escape_bytes(status_line(), 200) + ", " +
          std::to_string(std::distance(parser_.get().begin(), parser_.get().end())) + " headers, after " +
          since_start());
    arm_deadline();
    http::async_read(stream_, buffer_, parser_,
                     [this](beast::error_code ec, std::size_t) { on_body(ec); });
  }

  void on_body(beast::error_code ec) {
    // A head without its whole body is a failure, not an empty answer.
    if (ec) return fail("read of the body", "read of the body", ec);
    trace("answer: body " + std::to_string(parser_.get().body().size()) + " bytes, complete after " +
          since_start());
  }

  std::string status_line() const {
    const auto& head = parser_.get();
    return "HTTP/" + std::to_string(head.version() / 10) + "." + std::to_string(head.version() % 10) + " " +
           std::to_string(head.result_int()) + " " + std::string(head.reason());
  }

  void fail(std::string_view kind, std::string_view phase, const beast::error_code& ec) {
    trace("failed in " + std::string(phase) + " after " + since_start());
    if (ec == beast::error::timeout && limit_) {
      // A slow body stays a body failure; before the head, passing the limit is its own kind.
      const std::string_view timeout_kind = phase == "read of the body" ? phase : "timeout";
      failure_ = failure_text(timeout_kind, url_, deadline(*limit_, phase));
    } else {
      failure_ = failure_text(kind, url_, describe(ec));
    }
  }

  std::optional<std::chrono::seconds> limit_;
  const std::function<void(std::string_view)>& trace_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  bool refused_ = false;
  net::ip::tcp::endpoint endpoint_;
  std::string url_;
  http::request<http::string_body> request_;
  net::io_context io_{1};
  beast::tcp_stream stream_{io_};
  beast::flat_buffer buffer_;
  http::response_parser<http::string_body> parser_;
  std::optional<std::string> failure_;
};

}  // namespace

HttpClient make_http_client(std::uint64_t timeout_seconds) {
  if (timeout_seconds > kMaxLimitSeconds) return HttpClient{std::nullopt};
  return HttpClient{std::chrono::seconds(static_cast<std::chrono::seconds::rep>(timeout_seconds))};
}

namespace {

struct Prepared {
  std::string url;
  http::request<http::string_body> request;
};

// The request as it goes on the wire, or the failure that stops it before any connection.
// `key_shown` is what the Authorization header carries in place of the key, if not the key itself.
// `url` is set as soon as it is known, for a failure report.
std::variant<Prepared, RequestOutcome> prepare(std::string_view port_text, const RequestPlan& plan,
                                               const std::optional<std::string>& api_key,
                                               std::optional<std::string_view> key_shown, std::string& url) {
  const auto verb = method_verb(plan.method);
  if (!verb) return RequestOutcome::failure("Unsupported HTTP method: " + plan.method);

  const std::string host = "127.0.0.1:" + std::string(port_text);
  const std::string target = request_target(plan.path);
  url = "http://" + host + target;
  const bool with_key = api_key && !api_key->empty();
  if (with_key && !is_valid_header_value(*api_key)) {
    return RequestOutcome::failure(
        failure_text("invalid header value", url, R"(InvalidHeaderValue(header="Authorization"))"));
  }

  http::request<http::string_body> request{*verb, target, 11};
  request.set(http::field::host, host);
  request.set(http::field::content_type, "application/json");
  if (with_key) request.set(http::field::authorization, "Bearer " + std::string(key_shown.value_or(*api_key)));
  if (plan.body) {
    request.body() = *plan.body;
    request.content_length(plan.body->size());
  } else if (*verb == http::verb::post || *verb == http::verb::put || *verb == http::verb::patch) {
    // Methods that normally carry a body say "empty" outright, as common clients do.
    request.content_length(0);
  }
  return Prepared{url, std::move(request)};
}

RequestOutcome internal_failure(const std::string& url, std::string_view what) {
  return RequestOutcome::failure(failure_text("internal", url, "Exception(text=" + quote(what) + ")"));
}

}  // namespace

RequestOutcome render_request(std::string_view port_text, const RequestPlan& plan,
                              const std::optional<std::string>& api_key) {
  std::string url;
  try {
    auto prepared = prepare(port_text, plan, api_key, kRedactedKey, url);
    if (auto* stopped = std::get_if<RequestOutcome>(&prepared)) return std::move(*stopped);
    std::ostringstream wire;
    wire << std::get<Prepared>(prepared).request;
    return RequestOutcome::response(std::move(wire).str());
  } catch (const std::exception& e) {
    return internal_failure(url, e.what());
  }
}

RequestOutcome send_request(const HttpClient& client, std::uint16_t port, const RequestPlan& plan,
                            const std::optional<std::string>& api_key) {
  std::string url;  // named in the failure once known
  try {
    auto prepared = prepare(std::to_string(port), plan, api_key, std::nullopt, url);
    if (auto* stopped = std::get_if<RequestOutcome>(&prepared)) return std::move(*stopped);
    Prepared& request = std::get<Prepared>(prepared);
    // No time at all: fail the same way every time, without touching the network.
    if (client.limit && client.limit->count() == 0) {
      return RequestOutcome::failure(failure_text("timeout", url, deadline(*client.limit, "connect")));
    }
    Exchange exchange(client, port, std::move(request.url), std::move(request.request));
    return exchange.run();
  } catch (const std::exception& e) {
    return internal_failure(url, e.what());
  } catch (...) {
    return RequestOutcome::failure(failure_text("internal", url, R"(Exception(text="unknown"))"));
  }
}

}  // namespace qv
