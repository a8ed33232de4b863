/*
 * Answers the requests of one accepted connection on a blocking thread, looping until the peer
 * leaves, an answer has to end the connection or a fault mode cuts it short. A request meets its
 * gates in a fixed order: barrier, hold, early close, then the choice of body, the head, the delay
 * and the write. The head is assembled as text rather than by the library, so its framing can
 * disagree with the body on purpose. The options are shared between the connection threads and
 * only read, so they need no lock but must outlive them.
 */
#include "http_echo.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <nlohmann/json.hpp>

#include "log.hpp"

namespace standin {
namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// Replaces Beast's much smaller default for requests. A longer body makes the read fail, so the
// request is logged as bad and the connection closed.
constexpr std::size_t kBodyLimit = 64 * 1024 * 1024;
constexpr std::size_t kWriteBatch = 256 * 1024;  // chunked answers go out in writes of about this

std::string lower(std::string_view text) {
  std::string out(text);
  // The byte goes in as unsigned char because tolower is undefined for the negative values a plain
  // char above 0x7f can have.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool is_authorization(std::string_view name) { return lower(name) == "authorization"; }

// Beast gives a placeholder in angle brackets for a code it does not know, and that must not reach
// the status line: 299 becomes "Unknown".
std::string reason_phrase(unsigned status) {
  auto reason = http::obsolete_reason(static_cast<http::status>(status));
  if (reason.empty() || reason.front() == '<') return "Unknown";
  return std::string(reason);
}

// Digits come out lowest first and are put in front: 300 gives c, then 2, then 1, so "12c". The
// do-while makes zero "0" rather than nothing.
std::string to_hex(std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), digits[n % 16]);
    n /= 16;
  } while (n != 0);
  return out;
}

bool write_bytes(tcp::socket& socket, std::string_view bytes) {
  boost::system::error_code ec;
  asio::write(socket, asio::buffer(bytes.data(), bytes.size()), ec);
  return !ec;
}

// Head and body in one gathered write, or the body in chunks, without copying a large body.
bool write_answer(tcp::socket& socket, std::string_view head, std::string_view body, const Options& options) {
  if (!options.chunked) {
    const std::array<asio::const_buffer, 2> pieces{asio::buffer(head.data(), head.size()),
                                                   asio::buffer(body.data(), body.size())};
    boost::system::error_code ec;
    asio::write(socket, pieces, ec);
    return !ec;
  }
  // The head opens the first batch, so it leaves together with the first chunks.
  std::string batch(head);
  // The chunk size must not be zero or this would never advance; parse_options refuses 0. A body
  // of 40 bytes in chunks of 16 goes out as sizes 10, 10 and 8 in hex. An empty body skips the
  // loop.
  for (std::size_t at = 0; at < body.size(); at += options.chunk_size) {
    const std::size_t n = std::min(options.chunk_size, body.size() - at);
    batch += to_hex(n) + "\r\n";
    batch.append(body.substr(at, n));
    batch += "\r\n";
    if (batch.size() >= kWriteBatch) {
      if (!write_bytes(socket, batch)) return false;
      batch.clear();
    }
  }
  // The zero-sized chunk marks the end of the body; without it the client would keep waiting on an
  // open connection.
  batch += "0\r\n\r\n";
  return write_bytes(socket, batch);
}

// Blocks until the peer closes or resets the connection.
void wait_for_peer_to_leave(tcp::socket& socket) {
  char scratch[4096];
  boost::system::error_code ec;
  while (!ec) socket.read_some(asio::buffer(scratch), ec);
}

void close_socket(tcp::socket& socket) {
  boost::system::error_code ec;
  // Errors are dropped here, as the peer may already be gone and the socket must be closed all the
  // same.
  socket.shutdown(tcp::socket::shutdown_both, ec);
  socket.close(ec);
}

// The answer to a barrier: 200 once it passed, 503 when its limit passed first; then closed.
void answer_barrier(tcp::socket& socket, const OpenConnection& connection) {
  // This can block until the barrier limit. The connection is itself still open in the ledger, but
  // only lower numbers are waited for, so it never waits for itself.
  const bool passed = connection.pass_barrier("barrier");
  const std::string body = barrier_answer(connection.number(), passed);
  const std::string head = std::string(passed ? "HTTP/1.1 200 OK" : "HTTP/1.1 503 Service Unavailable") +
                           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nConnection: close\r\n\r\n";
  write_bytes(socket, head + body);
  close_socket(socket);
}

std::string request_summary(const Request& request) {
  return printable(request.method_string()) + " " + printable(request.target());
}

}  // namespace

// The match is exact, including the case of "Bearer " and its single space. With a null or empty
// expected key nothing matches, so a request with the header gives "other".
std::string classify_authorization(const Request& request, const char* expected_key) {
  std::optional<std::string_view> value;
  int count = 0;
  for (const auto& field : request) {
    if (!is_authorization(field.name_string())) continue;
    ++count;
    value = field.value();
  }
  if (count == 0) return "none";
  // Several Authorization headers never count as a match.
  if (count == 1 && expected_key && *expected_key && *value == std::string("Bearer ") + expected_key) return "match";
  return "other";
}

std::string echo_json(const Request& request, const char* expected_key) {
  nlohmann::ordered_json headers = nlohmann::ordered_json::array();
  for (const auto& field : request) {
    if (is_authorization(field.name_string())) continue;
    // A list of pairs rather than an object, so repeated headers and their order survive.
    headers.push_back({lower(field.name_string()), std::string(field.value())});
  }
  nlohmann::ordered_json echo;
  echo["method"] = std::string(request.method_string());
  echo["path"] = std::string(request.target());
  echo["headers"] = std::move(headers);
  echo["body"] = request.body();
  // A chunked request counts as having a body even when it carried no bytes, while Content-Length:
  // 0 gives false.
  echo["has_body"] = request.chunked() || !request.body().empty();
  echo["authorization"] = classify_authorization(request, expected_key);
  // Odd bytes from a client become U+FFFD instead of an exception.
  return echo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Owns the socket and the ledger entry. Each return closes the socket and has written its log
// lines before `connection` is destroyed, which is what lets a later barrier rely on those lines.
void serve_http_connection(tcp::socket socket, const Options& options, OpenConnection connection) {
  // Lives outside the loop because a read may already have taken in bytes of the next request. The
  // parser is made anew each time, since it handles a single message.
  boost::beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(kBodyLimit);
    boost::system::error_code ec;
    http::read(socket, buffer, parser, ec);
    if (ec) {
      // A client that connects and leaves without a request is normal (keep-alive end, probes).
      if (ec != http::error::end_of_stream && ec != asio::error::eof && ec != asio::error::connection_reset)
        log_line("bad request: " + ec.message());
      close_socket(socket);
      return;
    }
    const Request& request = parser.get();
    if (request.target() == kBarrierPath) {
      answer_barrier(socket, connection);
      return;
    }
    const std::string summary = request_summary(request);
    const std::string request_body_len = std::to_string(request.body().size());

    if (options.hold) {
      // The body names the call, so a test learns which of its held calls let go of this one.
      const std::string held = summary + " " + printable(request.body());
      log_line(held + " -> held");
      wait_for_peer_to_leave(socket);
      log_line(held + " -> the client left");
      close_socket(socket);
      return;
    }

    if (options.close_early) {
      log_line(summary + " -> closed without answer, request body " + request_body_len + " bytes");
      close_socket(socket);
      return;
    }

    // `body` is only a view, into the configured body or into `echo`, so `echo` has to live until
    // the answer is written.
    const std::string echo = options.body ? std::string() : echo_json(request, std::getenv("QV_STANDIN_EXPECT_KEY"));
    const std::string_view body = options.body ? std::string_view(*options.body) : std::string_view(echo);
    // Without a length, or with a body that never completes, the connection cannot carry another
    // answer, whatever the client asked for.
    const bool closing = options.until_close || options.stall_body || !request.keep_alive();

    std::string head = "HTTP/1.1 " + std::to_string(options.status) + " " + reason_phrase(options.status) +
                       "\r\nContent-Type: application/json\r\n";
    if (options.chunked) {
      head += "Transfer-Encoding: chunked\r\n";
    } else if (options.stall_body) {
      head += "Content-Length: 100\r\n";
    } else if (!options.until_close) {
      head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    if (closing) head += "Connection: close\r\n";
    head += "\r\n";

    if (options.delay_head.count() > 0) std::this_thread::sleep_for(options.delay_head);

    std::string log =
        summary + " -> " + std::to_string(options.status) + ", request body " + request_body_len + " bytes";
    if (options.stall_body) {
      log_line(log + ", body stalled after 10 of 100 bytes");
      // The partial text is exactly 10 bytes, in step with the log line, and the head has promised
      // 100. The socket then stays open so the client sees a stall and not a cut connection.
      if (write_bytes(socket, head + "{\"partial\"")) wait_for_peer_to_leave(socket);
      close_socket(socket);
      return;
    }

    // Logged before sending, so a client holding the answer can rely on the line being there.
    log_line(log + ", response body " + std::to_string(body.size()) + " bytes");
    const bool sent = write_answer(socket, head, body, options);
    if (!sent) log_line(summary + ": sending the answer failed");
    // After a failed write the client may hold part of an answer, so nothing more can be sent on
    // this connection.
    if (!sent || closing) {
      close_socket(socket);
      return;
    }
  }
}

}  // namespace standin
