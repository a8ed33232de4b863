#pragma once
// A response head as it arrives: where it ends, and what it says. Read leniently where the
// HTTP/1.1 grammar lets a recipient be (bare LF line ends, a status line without a reason phrase,
// folded field lines), strictly where a lenient reading could frame the body two ways.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "http/request_failure.hpp"

namespace qv {

// Room for any sane response head, whatever the length of its lines. Past it the head is refused.
inline constexpr std::size_t kHeadLimitBytes = 1024 * 1024;

struct HeadField {
  std::string name;
  std::string value;  // blanks around it trimmed, folded lines joined by a space
};

struct ResponseHead {
  unsigned version = 11;  // 10 for HTTP/1.0
  unsigned status = 0;
  std::string reason;  // as sent; may be empty
  std::vector<HeadField> fields;

  // The body's framing: chunked, a declared length, or (neither) until the close.
  std::optional<std::uint64_t> content_length;
  bool chunked = false;
  // Codings applied to the body, in the order they were applied: the Content-Encoding list,
  // then the Transfer-Encoding list without its final "chunked". Each is tagged with the field
  // it came from, so a refusal can say where.
  struct AppliedCoding {
    std::string name;
    std::string_view field;  // "Content-Encoding" or "Transfer-Encoding"
  };
  std::vector<AppliedCoding> codings;
};

// The offset just past the blank line that ends a head starting at `bytes[0]`, looking no
// earlier than `from` (the end of a previous look, so a head arriving in pieces is scanned once).
// npos while no blank line has arrived.
std::size_t find_head_end(std::string_view bytes, std::size_t from = 0);

// Parses a whole head, blank line included. Its faults: bad_line_ending (a CR not followed by LF),
// bad_version (no HTTP/<digit>.<digit> and a blank), bad_status (not three digits then a blank or
// the line's end), bad_reason and bad_value (a control byte), bad_field (a line without a name and
// colon, or with blanks before the colon), bad_content_length (not a number, two different
// lengths, or a length after chunked), bad_transfer_encoding (chunked twice or not last, or after
// a length).
std::variant<ResponseHead, WireFault> parse_response_head(std::string_view head);

// A character of a token (a field name, a coding, a chunk extension's name or value).
bool is_token_char(char c);

// The reason phrase usually sent with `status`, for heads that came without one.
std::string_view usual_reason(unsigned status);

}  // namespace qv
