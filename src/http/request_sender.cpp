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

#include "common/ascii.hpp"
#include "common/escape.hpp"
#include "common/utf8.hpp"
#include "http/arriving_body.hpp"
#include "http/chunked_decoder.hpp"
#include "http/content_coding.hpp"
#include "http/response_head.hpp"
#include "net/stream.hpp"

namespace qv {
namespace {

// Longer limits count as none: clock deadlines are 64-bit nanoseconds and overflow near 292 years.
constexpr std::uint64_t kMaxLimitSeconds = 100ULL * 366 * 24 * 60 * 60;
// The head's limit; also the longest chunk line or trailer section taken. The body has no size limit.
constexpr std::size_t kHeaderLimitBytes = kHeadLimitBytes;
// Bodies up to this size are copied behind the head and written with it; larger ones are
// written from where they are, so the request's body is held once.
constexpr std::size_t kJoinedBodyBytes = 64 * 1024;
// Each read asks for this much: a large answer arrives in few system calls.
constexpr std::size_t kReadBytes = 256 * 1024;
// The longest header value we send: a field's length must fit 16 bits with its line's CRLF.
constexpr std::size_t kMaxHeaderValueBytes = std::numeric_limits<std::uint16_t>::max() - 2;

constexpr std::string_view kBearer = "Bearer ";
constexpr std::string_view kAuthorizationField = "Authorization: Bearer ";

RequestFailure failed(FailureKind kind, std::optional<Phase> phase, std::string url, FailureCause why) {
  return RequestFailure{kind, phase, std::move(url), std::move(why)};
}

struct Method {
  std::string_view name;  // as it goes on the wire
  bool says_empty;        // a request without a body still sends Content-Length: 0
};

std::optional<Method> method_named(std::string_view method) {
  // Methods that normally carry a body say "empty" outright, as common clients do.
  static constexpr std::array<Method, 5> kMethods{{
      {"GET", false},
      {"POST", true},
      {"PUT", true},
      {"DELETE", false},
      {"PATCH", true},
  }};
  for (const Method& known : kMethods) {
    if (equals_ignoring_case(method, known.name)) return known;
  }
  return std::nullopt;
}

// A key must reach the server unchanged. Control bytes would end the header line and smuggle in
// headers of their own; trailing blanks would be trimmed from the value (a key of blanks only
// would leave a bare "Bearer"); a value past the longest we send cannot be carried at all.
bool is_valid_authorization(std::string_view key) {
  if (kBearer.size() + key.size() > kMaxHeaderValueBytes) return false;
  if (key.back() == ' ' || key.back() == '\t') return false;
  for (const char c : key) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
  }
  return true;
}

// Bytes that may stand in a path on the wire as they are.
bool is_path_byte(unsigned char b) {
  static constexpr std::string_view kKept = "-._~!$&'()*+,;=:@/%";
  const bool alnum = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
  return alnum || kKept.find(static_cast<char>(b)) != std::string_view::npos;
}

// Paths carry user-given identifiers appended raw. Bytes that cannot stand in a path on the wire
// (controls, blanks, non-ASCII, and '?' or '#' that would cut the identifier short) are
// percent-encoded so the identifier reaches the server whole and nothing is injected.
std::string request_target(std::string_view path) { return percent_encode(path, is_path_byte); }

using Limit = std::optional<std::chrono::milliseconds>;

// How the final head frames its body.
struct Framing {
  enum class Kind { none, length, chunked, until_close };
  Kind kind = Kind::none;
  std::uint64_t length = 0;
};

// The framing a final head gives its body, or why it gives none we can read. 204 and 304 have no
// body whatever they declare.
std::variant<Framing, WireFault> framing_of(const ResponseHead& head) {
  if (head.version != 10 && head.version != 11) return WireFault::bad_version;
  if (head.status < 100) return WireFault::bad_status;
  if (head.status == 204 || head.status == 304) return Framing{};
  if (head.content_length) {
    if (*head.content_length == 0) return Framing{};
    return Framing{Framing::Kind::length, *head.content_length};
  }
  if (head.chunked) return Framing{Framing::Kind::chunked};
  return Framing{Framing::Kind::until_close};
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
    stop_fd_ = head_deadline.stop_fd();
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
        if (!early.failed()) return early;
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
    return std::to_string(
               std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
                   .count()) +
           " ms";
  }

  RequestOutcome failure(Phase phase, const StreamStatus& status) {
    if (status.kind == StreamStatus::Kind::timed_out && limit_) {
      // A slow body stays a body failure; before the head, passing the limit is its own kind.
      const FailureKind kind = phase == Phase::read_body ? FailureKind::read_body : FailureKind::timeout;
      return RequestOutcome::failure(failed(kind, phase, url_, cause::Deadline{*limit_, phase}));
    }
    // Without a limit nothing times out, so this is an operating-system error.
    return RequestOutcome::failure(
        failed(kind_of(phase), phase, url_, cause::OsError{status.error, std::strerror(status.error)}));
  }

 private:
  RequestOutcome failure(Phase phase, WireFault fault) {
    // A malformed answer before the body means the peer did not speak HTTP (or hung up instead
    // of answering).
    const FailureKind kind = phase == Phase::read_head ? FailureKind::protocol : kind_of(phase);
    return RequestOutcome::failure(failed(kind, phase, url_, protocol_error(fault)));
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
    if (head.reason.empty()) head.reason = std::string(usual_reason(head.status));
    trace("answer: HTTP/" + std::to_string(head.version / 10) + "." + std::to_string(head.version % 10) + " " +
          std::to_string(head.status) + " " + escape_bytes(head.reason, 200) + ", " +
          std::to_string(head.fields.size()) + " headers, after " + since_start());
    // Shown on one line by --fail: control characters escaped as the trace shows them.
    std::string reason = escape_controls(decode_utf8_lossy(head.reason));

    const auto framing = framing_of(head);
    if (const auto* fault = std::get_if<WireFault>(&framing)) return failure(Phase::read_head, *fault);
    const Framing& frame = std::get<Framing>(framing);

    // A coding we cannot undo is refused before its body is waited for; a message without a
    // body has nothing to undo.
    std::vector<Coding> codings;
    for (const ResponseHead::AppliedCoding& applied : head.codings) {
      const std::optional<Coding> coding = coding_named(applied.name);
      if (!coding && frame.kind != Framing::Kind::none) {
        return decode_failure(cause::UnsupportedCoding{std::string(applied.field), std::string(applied.name)});
      }
      if (coding && *coding != Coding::identity) codings.push_back(*coding);
    }

    ArrivingBody body;
    const Deadline body_deadline = Deadline::after(limit_, stop_fd_);
    if (auto failed = read_body(frame, body, body_deadline)) return std::move(*failed);
    ByteBuffer text;
    if (codings.empty()) {
      text = std::move(body).finish();
    } else {
      ByteBuffer bytes = std::move(body).finish_bytes();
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
      const std::string_view buffered = this->buffered();
      const std::size_t end = find_head_end(buffered, scanned);
      if (end != std::string_view::npos && end <= kHeadLimitBytes) {
        auto parsed = parse_response_head(buffered.substr(0, end));
        begin_ += end;
        if (const auto* fault = std::get_if<WireFault>(&parsed)) return failure(Phase::read_head, *fault);
        return std::get<ResponseHead>(std::move(parsed));
      }
      if (end != std::string_view::npos || buffered.size() >= kHeadLimitBytes || !make_room()) {
        return failure(Phase::read_head, WireFault::header_limit);
      }
      scanned = buffered.size();

      const StreamStatus got = stream_.receive_some(buffer_.get() + end_, capacity_ - end_, deadline);
      if (got.kind == StreamStatus::Kind::end_of_input) {
        return failure(Phase::read_head, buffered.empty() ? WireFault::end_of_stream : WireFault::partial_message);
      }
      if (!got.ok()) return failure(Phase::read_head, got);
      end_ += got.bytes;
    }
  }

  // What the read buffer holds past what was parsed.
  std::string_view buffered() const {
    return buffer_ ? std::string_view(buffer_.get() + begin_, end_ - begin_) : std::string_view();
  }

  // The body as its framing says: the bytes that came with the head first, the rest read
  // straight into the body's own room, so each byte is written into memory once. Bytes past the
  // end of the body are left unread.
  std::optional<RequestOutcome> read_body(const Framing& framing, ArrivingBody& body, const Deadline& deadline) {
    const std::string_view early = buffered();
    switch (framing.kind) {
      case Framing::Kind::none: return std::nullopt;
      case Framing::Kind::chunked:
        body.add_raw(early);
        begin_ = end_;
        return read_chunked(body, deadline);
      case Framing::Kind::length: {
        body.expect(framing.length);
        const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(framing.length, early.size()));
        body.append(early.data(), taken);
        begin_ += taken;
        return read_plain(body, framing.length - taken, deadline);
      }
      case Framing::Kind::until_close:
        body.append(early.data(), early.size());
        begin_ = end_;
        return read_plain(body, std::nullopt, deadline);
    }
    return std::nullopt;
  }

  // A plain body is its own bytes: `left` more of them, or else up to the close.
  std::optional<RequestOutcome> read_plain(ArrivingBody& body, std::optional<std::uint64_t> left,
                                           const Deadline& deadline) {
    while (!left || *left > 0) {
      const auto capped = [&](std::size_t size) {
        return left ? static_cast<std::size_t>(std::min<std::uint64_t>(*left, size)) : size;
      };
      const std::span<char> room = body.room_for(capped(kReadBytes));
      const StreamStatus got = stream_.receive_some(room.data(), capped(room.size()), deadline);
      if (got.kind == StreamStatus::Kind::end_of_input) {
        if (left) return failure(Phase::read_body, WireFault::partial_message);
        return std::nullopt;
      }
      if (!got.ok()) return failure(Phase::read_body, got);
      body.commit(got.bytes);
      if (left) *left -= got.bytes;
    }
    return std::nullopt;
  }

  // A chunked body: raw bytes are read into the body's room and decoded there, each chunk's data
  // moved down to the body's end.
  std::optional<RequestOutcome> read_chunked(ArrivingBody& body, const Deadline& deadline) {
    ChunkedDecoder decoder;
    const ChunkedDecoder::Sink take = [&body](std::string_view data) { body.append(data.data(), data.size()); };
    for (;;) {
      if (!body.raw().empty()) {
        const ChunkedDecoder::Step step = decoder.decode(body.raw(), take);
        body.consume_raw(step.used);
        if (step.fault) return failure(Phase::read_body, *step.fault);
        if (decoder.done()) return std::nullopt;
      }
      // A chunk line or trailer section longer than any head we take is refused rather than held.
      if (body.raw().size() > kHeaderLimitBytes) return failure(Phase::read_body, WireFault::header_limit);

      const std::span<char> room = body.room_for(kReadBytes);
      const StreamStatus got = stream_.receive_some(room.data(), room.size(), deadline);
      if (got.kind == StreamStatus::Kind::end_of_input) return failure(Phase::read_body, WireFault::partial_message);
      if (!got.ok()) return failure(Phase::read_body, got);
      body.commit_raw(got.bytes);
    }
  }

  // Moves unparsed bytes to the front and makes room for one more read; a head larger than the
  // limit is refused before the buffer grows past it.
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
  int stop_fd_ = -1;  // the head deadline's: the body's wait stops with it too
  std::string url_;
  const Trace* trace_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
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

}  // namespace

std::string Request::shown_head() const {
  std::string head = head_;
  if (key_size_ > 0) head.replace(key_at_, key_size_, kRedactedKey);
  return head;
}

std::variant<Request, RequestFailure> build_request(std::string_view port_text, const RequestPlan& plan,
                                                    const std::optional<std::string>& api_key) {
  Request built;
  try {
    const std::optional<Method> method = method_named(plan.method);
    if (!method)
      return failed(FailureKind::unsupported_method, std::nullopt, "", cause::UnsupportedMethod{plan.method});

    const std::string host = "127.0.0.1:" + std::string(port_text);
    const std::string target = request_target(plan.path);
    built.url_ = "http://" + host + target;
    const bool with_key = api_key && !api_key->empty();
    if (with_key && !is_valid_authorization(*api_key)) {
      return failed(FailureKind::invalid_header_value, std::nullopt, built.url_,
                    cause::InvalidHeaderValue{"Authorization"});
    }

    // Only the head is written here: the body stays the plan's own text, held once however large.
    std::string& head = built.head_;
    // A plan without a path (none in the command table has one) leaves the target out, as it
    // always did.
    head.append(method->name).append(" ");
    if (!target.empty()) head.append(target).append(" ");
    head.append("HTTP/1.1\r\n");
    head.append("Host: ").append(host).append("\r\n");
    head.append("Content-Type: application/json\r\n");
    if (with_key) {
      head.append(kAuthorizationField);
      built.key_at_ = head.size();
      built.key_size_ = api_key->size();
      head.append(*api_key).append("\r\n");
    }
    if (plan.body) {
      built.body_ = *plan.body;
      head.append("Content-Length: ").append(std::to_string(plan.body->size())).append("\r\n");
    } else if (method->says_empty) {
      head.append("Content-Length: 0\r\n");
    }
    head.append("\r\n");
    return built;
  } catch (const std::exception& e) {
    return failed(FailureKind::internal, std::nullopt, built.url_, cause::Exception{e.what()});
  }
}

HttpClient make_http_client(std::uint64_t timeout_seconds) {
  if (timeout_seconds > kMaxLimitSeconds) return HttpClient{std::nullopt};
  return HttpClient{std::chrono::seconds(static_cast<std::chrono::seconds::rep>(timeout_seconds))};
}

RequestOutcome send_request(const HttpClient& client, std::uint16_t port, const Request& request,
                            const Connect& connect) {
  const Limit limit = client.limit;
  RequestOutcome sent = guarded(request.url(), [&] {
    // No time at all: fail the same way every time, without touching the network.
    if (limit && limit->count() == 0) {
      return RequestOutcome::failure(
          failed(FailureKind::timeout, Phase::connect, request.url(), cause::Deadline{*limit, Phase::connect}));
    }
    if (client.trace) trace_request_head(client.trace, request);
    const auto began = std::chrono::steady_clock::now();
    const Deadline head_deadline = Deadline::after(limit, client.stop_fd);
    const Limit connect_limit =
        limit && client.connect_limit && *client.connect_limit < *limit ? client.connect_limit : limit;
    Stream stream;
    const Deadline connect_deadline = Deadline::after(connect_limit, client.stop_fd);
    const StreamStatus connected =
        connect ? connect(stream, connect_deadline) : stream.connect_loopback(port, connect_deadline);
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
    if (client.trace && outcome.error && outcome.error->phase) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
      client.trace("request failed in " + std::string(phase_name(*outcome.error->phase)) + " after " +
                   std::to_string(ms.count()) + " ms");
    }
    return outcome;
  });
  if (sent.error) sent.error->port = port;
  return sent;
}

}  // namespace qv
