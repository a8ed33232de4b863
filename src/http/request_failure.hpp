#pragma once
// Why a request got no answer, as a value: what kind of failure, the phase of the exchange it
// happened in, where the request went and its cause. The front ends word it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qv {

// The steps of an exchange, in order.
enum class Phase : std::uint8_t { connect, write, read_head, read_body };

// What the message calls the failure. Before the head arrives, a passed time limit is `timeout`
// and a peer that does not speak HTTP is `protocol`; otherwise the kind is the phase's own.
enum class FailureKind : std::uint8_t {
  connect,
  timeout,
  write,
  read_head,
  read_body,
  protocol,
  decode,  // an answer read whole whose body cannot be undone
  invalid_header_value,
  internal,
  unsupported_method,  // a route with a method the client cannot send: an internal inconsistency
};

// The failure kind that stands for an error in `phase`.
FailureKind kind_of(Phase phase);

namespace cause {
struct OsError {  // the system's own error
  int code = 0;
  std::string text;
};
struct ProtocolError {  // a parser or stream error of another category
  std::string category;
  int code = 0;
  std::string text;
};
struct Deadline {  // the time limit passed
  std::chrono::milliseconds limit{0};
  Phase phase = Phase::connect;
};
struct InvalidHeaderValue {  // the value itself is never kept
  std::string header;
};
struct UnsupportedCoding {  // a body coded in a way we cannot undo
  std::string field;
  std::string coding;
};
struct DecodeError {  // compressed data that does not decode
  std::string coding;
  std::string text;
};
struct Exception {  // anything unexpected
  std::string text;
};
struct UnsupportedMethod {
  std::string method;
};
}  // namespace cause

using FailureCause =
    std::variant<cause::OsError, cause::ProtocolError, cause::Deadline, cause::InvalidHeaderValue,
                 cause::UnsupportedCoding, cause::DecodeError, cause::Exception, cause::UnsupportedMethod>;

// What can be wrong with an answer as it arrives, from the first byte of its head to the end of a
// chunked body.
enum class WireFault : std::uint8_t {
  end_of_stream,          // closed before a byte of the answer
  partial_message,        // closed within the head or the body
  header_limit,           // a head, chunk line or trailer section past the limit
  bad_line_ending,        // a CR not followed by LF
  bad_version,            // not HTTP/1.0 or HTTP/1.1
  bad_status,             // not a status code of three digits, the first not 0
  bad_reason,             // a control byte in the reason phrase
  bad_field,              // a field line without a name and colon
  bad_value,              // a control byte in a field value, or a malformed token list
  bad_content_length,     // a length that is no number, disagrees, or comes beside chunked
  bad_transfer_encoding,  // chunked twice or not last, or beside a length
  bad_chunk,              // a chunk size that is not hex, too large, or data not ended by CRLF
  bad_chunk_extension,    // a malformed chunk extension
};

// The fault as failures show it. Category, code and text are fixed: scripts match on them.
cause::ProtocolError protocol_error(WireFault fault);

struct RequestFailure {
  FailureKind kind = FailureKind::internal;
  std::optional<Phase> phase;  // none when nothing was sent or tried
  std::string url;             // empty until the request's address is known
  FailureCause cause;
  std::optional<std::uint16_t> port;  // where the exchange was tried; none when it was not (nothing built)

  // The connection was refused: not a byte of the request left, trying again is safe.
  bool refused() const;
};

// The phase as failures and the trace name it: "connect", "read of the head"...
std::string_view phase_name(Phase phase);

}  // namespace qv
