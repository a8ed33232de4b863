// The only unit that includes the networking library: it is slow to compile, keep it alone.
#include "http/request_sender.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/optional/optional.hpp>
#include <boost/system/error_code.hpp>

#include "http/arriving_body.hpp"
#include "http/content_coding.hpp"
#include "http/response_head.hpp"
#include "common/ascii.hpp"
#include "common/escape.hpp"
#include "net/stream.hpp"
#include "common/utf8.hpp"

namespace qv {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// Longer limits count as none: clock deadlines are 64-bit nanoseconds and overflow near 292 years.
constexpr std::uint64_t kMaxLimitSeconds = 100ULL * 366 * 24 * 60 * 60;
// The head's limit; also the longest chunk line or trailer taken. The body has no size limit.
constexpr std::uint32_t kHeaderLimitBytes = kHeadLimitBytes;
// Bodies up to this size are copied behind the head and written with it; larger ones are
// written from where they are, so the request's body is held once.
constexpr std::size_t kJoinedBodyBytes = 64 * 1024;
// Each read asks for this much: a large answer arrives in few system calls.
constexpr std::size_t kReadBytes = 256 * 1024;
// The longest header value the request writer can carry ("field value too large" beyond).
constexpr std::size_t kMaxHeaderValueBytes = std::numeric_limits<std::uint16_t>::max() - 2;

constexpr std::string_view kBearer = "Bearer ";
constexpr std::string_view kAuthorizationLine = "\r\nAuthorization: Bearer ";

bool is_os_category(const beast::error_code& ec) {
  return ec.category() == boost::system::system_category() ||
         ec.category() == boost::system::generic_category();
}

FailureCause cause_of(const beast::error_code& ec) {
  if (is_os_category(ec)) return cause::OsError{ec.value(), ec.message()};
  return cause::ProtocolError{ec.category().name(), ec.value(), ec.message()};
}

RequestFailure failed(FailureKind kind, std::optional<Phase> phase, std::string url, FailureCause why) {
  return RequestFailure{kind, phase, std::move(url), std::move(why)};
}

std::optional<http::verb> method_verb(std::string_view method) {
  static constexpr std::array<std::pair<std::string_view, http::verb>, 5> kMethods{{
      {"GET", http::verb::get},
      {"POST", http::verb::post},
      {"PUT", http::verb::put},
      {"DELETE", http::verb::delete_},
      {"PATCH", http::verb::patch},
  }};
  for (const auto& [name, verb] : kMethods) {
    if (equals_ignoring_case(method, name)) return verb;
  }
  return std::nullopt;
}

// A key must reach the server unchanged. Control bytes would end the header line and smuggle in
// headers of their own; trailing blanks would be trimmed from the value (a key of blanks only
// would leave a bare "Bearer"); a value past the writer's limit cannot be carried at all.
bool is_valid_authorization(std::string_view key) {
  if (kBearer.size() + key.size() > kMaxHeaderValueBytes) return false;
  if (key.back() == ' ' || key.back() == '\t') return false;
  for (const char c : key) {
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


using Limit = std::optional<std::chrono::milliseconds>;

// The parser that frames the body: it is given only the framing head our own head parser wrote,
// and keeps no fields, so chunk trailers of any size (within the line limit) are read and
// dropped. Whatever it decodes goes to the ArrivingBody.
class Parser : public http::basic_parser<false> {
 public:
  ArrivingBody& body() { return body_; }

 private:
  void on_request_impl(http::verb, std::string_view, std::string_view, int, beast::error_code&) override {}
  void on_response_impl(int, std::string_view, int, beast::error_code&) override {}
  void on_field_impl(http::field, std::string_view, std::string_view, beast::error_code&) override {}
  void on_header_impl(beast::error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>& length, beast::error_code&) override {
    body_.expect(length ? std::optional<std::uint64_t>(*length) : std::nullopt);
  }
  std::size_t on_body_impl(std::string_view data, beast::error_code&) override {
    body_.append(data.data(), data.size());
    return data.size();
  }
  void on_chunk_header_impl(std::uint64_t, std::string_view, beast::error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, std::string_view data, beast::error_code&) override {
    body_.append(data.data(), data.size());
    return data.size();
  }
  void on_finish_impl(beast::error_code&) override {}

  ArrivingBody body_;
};

std::string serialize_head(http::request<http::empty_body>& request) {
  std::string wire;
  http::request_serializer<http::empty_body> serializer(request);
  beast::error_code ec;
  do {
    serializer.next(ec, [&](beast::error_code& visit_ec, const auto& buffers) {
      visit_ec = {};
      for (const auto buffer : beast::buffers_range_ref(buffers)) {
        wire.append(static_cast<const char*>(buffer.data()), buffer.size());
      }
      serializer.consume(net::buffer_size(buffers));
    });
    if (ec) throw beast::system_error(ec);
  } while (!serializer.is_done());
  return wire;
}

// A head fault in the words of the parser that reads bodies, so every malformed answer is
// reported in one vocabulary however it was found.
beast::error_code head_error(HeadFault fault) {
  switch (fault) {
    case HeadFault::bad_line_ending: return http::error::bad_line_ending;
    case HeadFault::bad_version: return http::error::bad_version;
    case HeadFault::bad_status: return http::error::bad_status;
    case HeadFault::bad_reason: return http::error::bad_reason;
    case HeadFault::bad_field: return http::error::bad_field;
    case HeadFault::bad_value: return http::error::bad_value;
    case HeadFault::bad_content_length: return http::error::bad_content_length;
    case HeadFault::bad_transfer_encoding: return http::error::bad_transfer_encoding;
  }
  return http::error::bad_version;
}

// The head the body parser is given: the status line and only the fields that frame the body,
// written out canonically. The real head was read and checked by our own parser, which takes
// what the grammar allows and is not bound by the body parser's limits on a field's size.
std::string framing_head(const ResponseHead& head) {
  std::string text = "HTTP/" + std::to_string(head.version / 10) + "." + std::to_string(head.version % 10) + " " +
                     std::to_string(head.status) + " -\r\n";
  if (head.content_length) text += "Content-Length: " + std::to_string(*head.content_length) + "\r\n";
  if (head.chunked) text += "Transfer-Encoding: chunked\r\n";
  return text + "\r\n";
}

// One exchange on a connected stream: the request written and the head read under the deadline
// the caller armed, interim (1xx) heads skipped within it, then the body under a fresh deadline
// of the same length. The head passes through a read buffer; the body is read into its own room.
class Exchange {
 public:
  using Trace = std::function<void(std::string_view)>;

  Exchange(Stream& stream, Limit limit, std::string url, const Trace* trace = nullptr)
      : stream_(stream), limit_(limit), url_(std::move(url)), trace_(trace) {}

  // `head` and then `body` go out as one request.
  RequestOutcome run(std::string_view head, std::string_view body, const Deadline& head_deadline) {
    StreamStatus sent;
    if (body.size() <= kJoinedBodyBytes) {
      // One write: a small body sent on its own would wait for the head's acknowledgement.
      std::string wire;
      wire.reserve(head.size() + body.size());
      wire.append(head).append(body);
      sent = stream_.send_all(wire, head_deadline);
    } else {
      sent = stream_.send_all(head, head_deadline);
      if (sent.ok()) sent = stream_.send_all(body, head_deadline);
    }
    if (!sent.ok()) {
      // A server may answer and close without taking the whole request (a body too large for
      // it, a missing key): its answer is already on the way, and a complete one is the outcome.
      if (sent.kind == StreamStatus::Kind::os_error) {
        trace("request not written whole, reading what the server sent");
        RequestOutcome early = read_answer(head_deadline);
        if (!early.failed) return early;
      }
      return failure(Phase::write, sent);
    }
    trace("request written after " + since_start());
    return read_answer(head_deadline);
  }

  void trace(const std::string& text) const {
    if (trace_ != nullptr && *trace_) (*trace_)(text);
  }

  std::string since_start() const {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start_).count()) + " ms";
  }

  RequestOutcome failure(Phase phase, const StreamStatus& status) {
    if (status.kind == StreamStatus::Kind::timed_out && limit_) {
      // A slow body stays a body failure; before the head, passing the limit is its own kind.
      const FailureKind kind = phase == Phase::read_body ? FailureKind::read_body : FailureKind::timeout;
      return RequestOutcome::failure(failed(kind, phase, url_, cause::Deadline{*limit_, phase}));
    }
    // Without a limit nothing times out, so this is an operating-system error.
    return failure(phase, beast::error_code(status.error, boost::system::system_category()));
  }

 private:
  RequestOutcome failure(Phase phase, const beast::error_code& ec) {
    // The parser's own errors before the head mean the peer did not speak HTTP (or hung up
    // instead of answering).
    const bool malformed =
        phase == Phase::read_head && ec.category() == http::make_error_code(http::error::bad_version).category();
    return RequestOutcome::failure(
        failed(malformed ? FailureKind::protocol : kind_of(phase), phase, url_, cause_of(ec)));
  }

  // The body came whole but cannot be undone: read as it is, so it fails with the body's phase.
  RequestOutcome decode_failure(FailureCause why) {
    return RequestOutcome::failure(failed(FailureKind::decode, Phase::read_body, url_, std::move(why)));
  }

  // The answer: interim heads skipped, the final head, its body read and decoded.
  RequestOutcome read_answer(const Deadline& head_deadline) {
    ResponseHead head;
    // Interim heads carry no body; the final head follows them on the same stream.
    for (;;) {
      auto got = read_head(head_deadline);
      if (auto* failed = std::get_if<RequestOutcome>(&got)) return std::move(*failed);
      head = std::move(std::get<ResponseHead>(got));
      if (head.status / 100 != 1) break;
      if (head.status == 101) {
        // A switch of protocols answers an upgrade request; this client never sends one.
        return RequestOutcome::failure(
            failed(FailureKind::protocol, Phase::read_head, url_,
                   cause::ProtocolError{"qvhttp", 101, "switching protocols without an upgrade request"}));
      }
    }
    // A head without a reason phrase is given the usual one for its status, as it always was.
    if (head.reason.empty()) head.reason = std::string(http::obsolete_reason(static_cast<http::status>(head.status)));
    trace("answer: HTTP/" + std::to_string(head.version / 10) + "." + std::to_string(head.version % 10) + " " +
          std::to_string(head.status) + " " + escape_bytes(head.reason, 200) + ", " +
          std::to_string(head.fields.size()) + " headers, after " + since_start());
    // Shown on one line by --fail: control characters escaped as the trace shows them.
    std::string reason = escape_controls(decode_utf8_lossy(head.reason));

    new_parser();
    const std::string framing = framing_head(head);
    beast::error_code ec;
    parser_->put(net::buffer(framing.data(), framing.size()), ec);
    if (ec || !parser_->is_header_done()) return failure(Phase::read_head, ec ? ec : beast::error_code(http::error::bad_version));

    // A coding we cannot undo is refused before its body is waited for; a message without a
    // body has nothing to undo.
    std::vector<Coding> codings;
    for (const ResponseHead::AppliedCoding& applied : head.codings) {
      const std::optional<Coding> coding = coding_named(applied.name);
      if (!coding && !parser_->is_done()) {
        return decode_failure(cause::UnsupportedCoding{std::string(applied.field), std::string(applied.name)});
      }
      if (coding && *coding != Coding::identity) codings.push_back(*coding);
    }

    const Deadline body_deadline = Deadline::after(limit_);
    if (auto failed = read_body(body_deadline)) return std::move(*failed);
    ByteBuffer text;
    if (codings.empty()) {
      text = std::move(parser_->body()).finish();
    } else {
      ByteBuffer bytes = std::move(parser_->body()).finish_bytes();
      trace("answer: " + std::to_string(bytes.size()) + " bytes before decoding");
      // Undone in the reverse of the order they were applied.
      for (auto coding = codings.rbegin(); coding != codings.rend(); ++coding) {
        ByteBuffer decoded;
        if (auto failed = decode_coding(*coding, bytes.view(), decoded)) {
          return decode_failure(cause::DecodeError{failed->coding, failed->text});
        }
        bytes = std::move(decoded);
      }
      text = as_valid_utf8(std::move(bytes));
    }
    trace("answer: body " + std::to_string(text.size()) + " bytes, complete after " + since_start());
    RequestOutcome outcome = RequestOutcome::response(std::move(text));
    outcome.status = head.status;
    outcome.reason = std::move(reason);
    return outcome;
  }

  // Reads until a whole head is buffered (at most kHeadLimitBytes, whatever its lines' lengths)
  // and parses it; the bytes after it stay in the buffer for the body.
  std::variant<ResponseHead, RequestOutcome> read_head(const Deadline& deadline) {
    std::size_t scanned = 0;
    for (;;) {
      const std::string_view buffered = buffer_ ? std::string_view(buffer_.get() + begin_, end_ - begin_) : std::string_view();
      const std::size_t end = find_head_end(buffered, scanned);
      if (end != std::string_view::npos && end <= kHeadLimitBytes) {
        auto parsed = parse_response_head(buffered.substr(0, end));
        begin_ += end;
        if (const auto* fault = std::get_if<HeadFault>(&parsed)) return failure(Phase::read_head, head_error(*fault));
        return std::get<ResponseHead>(std::move(parsed));
      }
      if (end != std::string_view::npos || buffered.size() >= kHeadLimitBytes || !make_room()) {
        return failure(Phase::read_head, beast::error_code(http::error::header_limit));
      }
      scanned = buffered.size();

      const StreamStatus got = stream_.receive_some(buffer_.get() + end_, capacity_ - end_, deadline);
      if (got.kind == StreamStatus::Kind::end_of_input) {
        return failure(Phase::read_head, beast::error_code(buffered.empty() ? http::error::end_of_stream
                                                                 : http::error::partial_message));
      }
      if (!got.ok()) return failure(Phase::read_head, got);
      end_ += got.bytes;
    }
  }

  void new_parser() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimitBytes);
    // The largest limit, not boost::none: this library version compares none as "exceeded".
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    parser_->eager(true);
  }

  // Hands the bytes that came with the head to the parser until the body is done or it needs more.
  std::optional<RequestOutcome> feed() {
    while (begin_ < end_ && !parser_->is_done()) {
      beast::error_code ec;
      const std::size_t used = parser_->put(net::buffer(buffer_.get() + begin_, end_ - begin_), ec);
      begin_ += used;
      if (ec == http::error::need_more) break;
      if (ec) return failure(Phase::read_body, ec);
      if (used == 0) break;
    }
    return std::nullopt;
  }

  // The body. What came with the head goes through the parser; the rest is read straight into
  // the body's own room, so each byte is written into memory once.
  std::optional<RequestOutcome> read_body(const Deadline& deadline) {
    if (auto failed = feed()) return failed;
    if (parser_->is_done()) return std::nullopt;
    ArrivingBody& body = parser_->body();
    if (parser_->chunked()) return read_chunked(body, deadline);

    // A plain body is its own bytes: up to the declared length, or else up to the close.
    const auto remaining = parser_->content_length_remaining();
    std::optional<std::uint64_t> left;
    if (remaining) left = *remaining;
    while (!left || *left > 0) {
      const auto capped = [&](std::size_t size) {
        return left ? static_cast<std::size_t>(std::min<std::uint64_t>(*left, size)) : size;
      };
      const std::span<char> room = body.room_for(capped(kReadBytes));
      const StreamStatus got = stream_.receive_some(room.data(), capped(room.size()), deadline);
      if (got.kind == StreamStatus::Kind::end_of_input) {
        if (left) return failure(Phase::read_body, beast::error_code(http::error::partial_message));
        return std::nullopt;
      }
      if (!got.ok()) return failure(Phase::read_body, got);
      body.commit(got.bytes);
      if (left) *left -= got.bytes;
    }
    return std::nullopt;
  }

  // A chunked body: raw bytes are read into the body's room and the parser decodes them there.
  std::optional<RequestOutcome> read_chunked(ArrivingBody& body, const Deadline& deadline) {
    body.add_raw(std::string_view(buffer_.get() + begin_, end_ - begin_));
    begin_ = end_ = 0;
    for (;;) {
      while (!body.raw().empty() && !parser_->is_done()) {
        const std::string_view raw = body.raw();
        beast::error_code ec;
        const std::size_t used = parser_->put(net::buffer(raw.data(), raw.size()), ec);
        body.consume_raw(used);
        if (ec == http::error::need_more) break;
        if (ec) return failure(Phase::read_body, ec);
        if (used == 0) break;
      }
      if (parser_->is_done()) return std::nullopt;
      // A chunk line longer than any head we take is refused rather than held.
      if (body.raw().size() > kHeaderLimitBytes) return failure(Phase::read_body, beast::error_code(http::error::header_limit));

      const std::span<char> room = body.room_for(kReadBytes);
      const StreamStatus got = stream_.receive_some(room.data(), room.size(), deadline);
      if (got.kind == StreamStatus::Kind::end_of_input) {
        beast::error_code ec;
        parser_->put_eof(ec);
        if (ec) return failure(Phase::read_body, ec);
        continue;
      }
      if (!got.ok()) return failure(Phase::read_body, got);
      body.commit_raw(got.bytes);
    }
  }

  // Moves unparsed bytes to the front and makes room for one more read; a head (or chunk line)
  // larger than the parser allows is refused before the buffer grows past it.
  bool make_room() {
    if (!buffer_) {
      buffer_ = std::unique_ptr<char[]>(new char[kReadBytes]);  // left uninitialised: reads fill it
      capacity_ = kReadBytes;
    }
    if (begin_ > 0) {
      std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    if (capacity_ - end_ >= kReadBytes / 2) return true;
    if (capacity_ >= kHeaderLimitBytes + kReadBytes) return end_ < capacity_;
    auto grown = std::unique_ptr<char[]>(new char[capacity_ * 2]);
    std::memcpy(grown.get(), buffer_.get(), end_);
    buffer_ = std::move(grown);
    capacity_ *= 2;
    return true;
  }

  Stream& stream_;
  Limit limit_;
  std::string url_;
  const Trace* trace_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::optional<Parser> parser_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// Anything thrown while building or exchanging: a failure of the internal kind, never an escape.
template <class Step>
RequestOutcome guarded(const std::string& url, Step&& step) {
  try {
    return step();
  } catch (const std::exception& e) {
    return RequestOutcome::failure(failed(FailureKind::internal, std::nullopt, url, cause::Exception{e.what()}));
  } catch (...) {
    return RequestOutcome::failure(failed(FailureKind::internal, std::nullopt, url, cause::Exception{"unknown"}));
  }
}

// The request head as the trace shows it, line by line with the key redacted, and the body size.
void trace_request_head(const std::function<void(std::string_view)>& trace, const Request& request) {
  const std::string shown = request.shown_head();
  std::string_view head = std::string_view(shown).substr(0, shown.find("\r\n\r\n"));
  while (!head.empty()) {
    const std::size_t end = head.find("\r\n");
    const std::string_view line = head.substr(0, end);
    trace("request: " + escape_bytes(line, line.size()));
    if (end == std::string_view::npos) break;
    head.remove_prefix(end + 2);
  }
  trace("request: body " + std::to_string(request.body().size()) + " bytes");
}

Limit limit_of(const HttpClient& client) {
  if (!client.limit) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(*client.limit);
}

}  // namespace

std::string Request::shown_head() const {
  std::string head = head_;
  if (key_size_ > 0) head.replace(key_at_, key_size_, kRedactedKey);
  return head;
}

std::string Request::shown() const {
  std::string out = shown_head();
  out += body_;
  return out;
}

std::variant<Request, RequestFailure> build_request(std::string_view port_text, const RequestPlan& plan,
                                                    const std::optional<std::string>& api_key) {
  Request built;
  try {
    const auto verb = method_verb(plan.method);
    if (!verb) return failed(FailureKind::unsupported_method, std::nullopt, "", cause::UnsupportedMethod{plan.method});

    const std::string host = "127.0.0.1:" + std::string(port_text);
    const std::string target = request_target(plan.path);
    built.url_ = "http://" + host + target;
    const bool with_key = api_key && !api_key->empty();
    if (with_key && !is_valid_authorization(*api_key)) {
      return failed(FailureKind::invalid_header_value, std::nullopt, built.url_,
                    cause::InvalidHeaderValue{"Authorization"});
    }

    // Only the head is serialised: the body stays the plan's own text, held once however large.
    http::request<http::empty_body> request{*verb, target, 11};
    request.set(http::field::host, host);
    request.set(http::field::content_type, "application/json");
    if (with_key) request.set(http::field::authorization, std::string(kBearer) + *api_key);
    if (plan.body) {
      built.body_ = *plan.body;
      request.content_length(plan.body->size());
    } else if (*verb == http::verb::post || *verb == http::verb::put || *verb == http::verb::patch) {
      // Methods that normally carry a body say "empty" outright, as common clients do.
      request.content_length(0);
    }
    built.head_ = serialize_head(request);
    if (with_key) {
      // The header sits after the request line, which has no line breaks of its own.
      built.key_at_ = built.head_.find(kAuthorizationLine) + kAuthorizationLine.size();
      built.key_size_ = api_key->size();
    }
    return built;
  } catch (const std::exception& e) {
    return failed(FailureKind::internal, std::nullopt, built.url_, cause::Exception{e.what()});
  }
}

HttpClient make_http_client(std::uint64_t timeout_seconds) {
  if (timeout_seconds > kMaxLimitSeconds) return HttpClient{std::nullopt};
  return HttpClient{std::chrono::seconds(static_cast<std::chrono::seconds::rep>(timeout_seconds))};
}

RequestOutcome send_request(const HttpClient& client, std::uint16_t port, const Request& request) {
  const Limit limit = limit_of(client);
  return guarded(request.url(), [&] {
    // No time at all: fail the same way every time, without touching the network.
    if (limit && limit->count() == 0) {
      return RequestOutcome::failure(
          failed(FailureKind::timeout, Phase::connect, request.url(), cause::Deadline{*limit, Phase::connect}));
    }
    if (client.trace) trace_request_head(client.trace, request);
    const auto began = std::chrono::steady_clock::now();
    const Deadline head_deadline = Deadline::after(limit);
    const Limit connect_limit = limit && client.connect_limit && *client.connect_limit < *limit ? client.connect_limit : limit;
    Stream stream;
    const StreamStatus connected = stream.connect_loopback(port, Deadline::after(connect_limit));
    Exchange exchange(stream, limit, request.url(), &client.trace);
    RequestOutcome outcome = [&] {
      if (connected.ok()) return exchange.run(request.head(), request.body(), head_deadline);
      if (connected.kind == StreamStatus::Kind::timed_out && connect_limit) {
        return RequestOutcome::failure(failed(FailureKind::timeout, Phase::connect, request.url(),
                                              cause::Deadline{*connect_limit, Phase::connect}));
      }
      // A reset here means the connection was made and then dropped: the exchange was already
      // past connecting, so the failure is the write's, as when the reset comes a moment later.
      const bool was_connected = connected.failed_with(ECONNRESET) || connected.failed_with(EPIPE);
      return exchange.failure(was_connected ? Phase::write : Phase::connect, connected);
    }();
    if (outcome.failed && client.trace && outcome.error && outcome.error->phase) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
      client.trace("request failed in " + std::string(phase_name(*outcome.error->phase)) + " after " +
                   std::to_string(ms.count()) + " ms");
    }
    return outcome;
  });
}

RequestOutcome send_request(const HttpClient& client, std::uint16_t port, const RequestPlan& plan,
                            const std::optional<std::string>& api_key) {
  auto built = build_request(std::to_string(port), plan, api_key);
  if (auto* stopped = std::get_if<RequestFailure>(&built)) return RequestOutcome::failure(std::move(*stopped));
  return send_request(client, port, std::get<Request>(built));
}

RequestOutcome send_request_on_stream(int fd, std::optional<std::chrono::milliseconds> limit,
                                      std::uint16_t port, const RequestPlan& plan,
                                      const std::optional<std::string>& api_key) {
  auto built = build_request(std::to_string(port), plan, api_key);
  if (auto* stopped = std::get_if<RequestFailure>(&built)) return RequestOutcome::failure(std::move(*stopped));
  const Request& request = std::get<Request>(built);
  return guarded(request.url(), [&] {
    Stream stream = Stream::borrow(fd);
    return Exchange(stream, limit, request.url()).run(request.head(), request.body(), Deadline::after(limit));
  });
}

}  // namespace qv
