#include "http/response_head.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "common/ascii.hpp"
#include "http/content_coding.hpp"

namespace qv {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Text allowed in a reason phrase or a field value: blanks, visible characters, and bytes of
// 0x80 and up (obs-text); no other control byte.
bool is_text(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b == '\t' || (b >= 0x20 && b != 0x7F);
}

// Splits the head into lines at LF, each without its CR. A CR anywhere else is a fault.
std::optional<std::vector<std::string_view>> head_lines(std::string_view head) {
  std::vector<std::string_view> lines;
  while (!head.empty()) {
    const std::size_t lf = head.find('\n');
    std::string_view line = head.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\r') != std::string_view::npos) return std::nullopt;
    if (line.empty()) break;  // the blank line that ends the head
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    head.remove_prefix(lf + 1);
  }
  return lines;
}

std::optional<WireFault> parse_status_line(std::string_view line, ResponseHead& head) {
  if (line.size() < 9 || line.substr(0, 5) != "HTTP/" || !is_digit(line[5]) || line[6] != '.' || !is_digit(line[7]) ||
      line[8] != ' ') {
    return WireFault::bad_version;
  }
  head.version = static_cast<unsigned>((line[5] - '0') * 10 + (line[7] - '0'));
  line.remove_prefix(9);
  if (line.size() < 3 || !is_digit(line[0]) || !is_digit(line[1]) || !is_digit(line[2]) ||
      (line.size() > 3 && line[3] != ' ')) {
    return WireFault::bad_status;
  }
  head.status = static_cast<unsigned>((line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0'));
  const std::string_view reason = line.size() > 3 ? line.substr(4) : std::string_view();
  if (!std::all_of(reason.begin(), reason.end(), is_text)) return WireFault::bad_reason;
  head.reason = std::string(reason);
  return std::nullopt;
}

// A Content-Length value: one number, or a list of the same number repeated (which a recipient
// may take as that number). Any field agrees with the ones before it.
std::optional<WireFault> take_content_length(std::string_view value, ResponseHead& head) {
  for (;;) {
    const std::size_t comma = value.find(',');
    const std::string_view item = trim_blanks(value.substr(0, comma));
    if (item.empty() || !std::all_of(item.begin(), item.end(), is_digit)) return WireFault::bad_content_length;
    std::uint64_t length = 0;
    for (const char c : item) {
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (length > (UINT64_MAX - digit) / 10) return WireFault::bad_content_length;
      length = length * 10 + digit;
    }
    if (head.content_length && *head.content_length != length) return WireFault::bad_content_length;
    head.content_length = length;
    if (comma == std::string_view::npos) return std::nullopt;
    value.remove_prefix(comma + 1);
  }
}

// Decides the framing and the codings once every field is known.
std::optional<WireFault> settle_framing(ResponseHead& head) {
  std::vector<ResponseHead::AppliedCoding> transfer;
  std::vector<ResponseHead::AppliedCoding> content;
  bool has_transfer_encoding = false;
  bool length_first = false;  // which of the two conflicting fields came first names the fault
  for (const HeadField& field : head.fields) {
    if (equals_ignoring_case(field.name, "Content-Length")) {
      if (!has_transfer_encoding) length_first = true;
      if (auto fault = take_content_length(field.value, head)) return fault;
    } else if (equals_ignoring_case(field.name, "Transfer-Encoding")) {
      has_transfer_encoding = true;
      for (std::string& name : coding_list(field.value)) {
        // Nothing may follow chunked: it is the framing, applied last.
        if (head.chunked) return WireFault::bad_transfer_encoding;
        if (equals_ignoring_case(name, "chunked")) {
          head.chunked = true;
        } else {
          transfer.push_back({std::move(name), "Transfer-Encoding"});
        }
      }
    } else if (equals_ignoring_case(field.name, "Content-Encoding")) {
      for (std::string& name : coding_list(field.value)) content.push_back({std::move(name), "Content-Encoding"});
    }
  }
  // A length beside a transfer coding could frame the body two ways: neither is believed.
  if (has_transfer_encoding && head.content_length) {
    return length_first ? WireFault::bad_transfer_encoding : WireFault::bad_content_length;
  }
  head.codings = std::move(content);
  head.codings.insert(head.codings.end(), transfer.begin(), transfer.end());
  return std::nullopt;
}

}  // namespace

bool is_token_char(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b <= 0x20 || b >= 0x7F) return false;
  return std::strchr("\"(),/:;<=>?@[\\]{}", c) == nullptr;
}

std::string_view usual_reason(unsigned status) {
  static constexpr std::array<std::pair<unsigned, std::string_view>, 62> kReasons{{
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {444, "Connection Closed Without Response"},
      {451, "Unavailable For Legal Reasons"},
      {499, "Client Closed Request"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
      {599, "Network Connect Timeout Error"},
  }};
  const auto found = std::lower_bound(kReasons.begin(), kReasons.end(), status,
                                      [](const auto& entry, unsigned wanted) { return entry.first < wanted; });
  if (found != kReasons.end() && found->first == status) return found->second;
  return "<unknown-status>";
}

std::size_t find_head_end(std::string_view bytes, std::size_t from) {
  // A blank line is LF, optionally CR, then LF; back up so one split across reads is seen.
  std::size_t at = from >= 2 ? from - 2 : 0;
  for (;;) {
    const void* found = at < bytes.size() ? std::memchr(bytes.data() + at, '\n', bytes.size() - at) : nullptr;
    if (found == nullptr) return std::string_view::npos;
    const auto lf = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    if (lf + 1 < bytes.size() && bytes[lf + 1] == '\n') return lf + 2;
    if (lf + 2 < bytes.size() && bytes[lf + 1] == '\r' && bytes[lf + 2] == '\n') return lf + 3;
    at = lf + 1;
  }
}

std::variant<ResponseHead, WireFault> parse_response_head(std::string_view text) {
  const auto lines = head_lines(text);
  if (!lines) return WireFault::bad_line_ending;
  ResponseHead head;
  if (lines->empty()) return WireFault::bad_version;
  if (auto fault = parse_status_line(lines->front(), head)) return *fault;
  for (std::size_t i = 1; i < lines->size(); ++i) {
    const std::string_view line = (*lines)[i];
    if (is_blank(line.front())) {
      // A folded line continues the previous field's value, joined by a blank.
      if (head.fields.empty()) return WireFault::bad_field;
      const std::string_view more = trim_blanks(line);
      if (!std::all_of(more.begin(), more.end(), is_text)) return WireFault::bad_value;
      std::string& value = head.fields.back().value;
      if (more.empty()) continue;
      if (!value.empty()) value += ' ';
      value += more;
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return WireFault::bad_field;
    const std::string_view name = line.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), is_token_char)) return WireFault::bad_field;
    const std::string_view value = trim_blanks(line.substr(colon + 1));
    if (!std::all_of(value.begin(), value.end(), is_text)) return WireFault::bad_value;
    head.fields.push_back({std::string(name), std::string(value)});
  }
  if (auto fault = settle_framing(head)) return *fault;
  return head;
}

}  // namespace qv
