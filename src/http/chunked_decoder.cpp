#include "http/chunked_decoder.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "common/ascii.hpp"
#include "http/response_head.hpp"

namespace qv {
namespace {

// A trailer value folded over several lines is joined in at most this many bytes.
constexpr std::size_t kMaxFoldedValueBytes = 4096;

// How far a look at the input got: to `at`, or the input ended first (`more`), or a fault.
struct Scan {
  std::size_t at = 0;
  bool more = false;
  std::optional<WireFault> fault;
};

Scan reached(std::size_t at) { return Scan{at}; }
Scan need_more() { return Scan{0, true}; }
Scan broken(WireFault fault) { return Scan{0, false, fault}; }

// The chunk size at `at`: one or more hex digits, within 64 bits. `at` ends after the digits.
std::optional<std::uint64_t> chunk_size(std::string_view line, std::size_t& at) {
  std::uint64_t size = 0;
  const std::size_t first = at;
  for (int digit; at < line.size() && (digit = hex_value(line[at])) >= 0; ++at) {
    if (size > (std::numeric_limits<std::uint64_t>::max() >> 4)) return std::nullopt;
    size = (size << 4) | static_cast<std::uint64_t>(digit);
  }
  if (at == first) return std::nullopt;
  return size;
}

// chunk-ext = *( BWS ";" BWS name [ BWS "=" BWS ( token / quoted-string ) ] ), from `i` to where
// it stops. It looks as far as the input goes: a quoted string may run past the line's end, and
// the caller refuses extensions that do not end where the line does.
Scan scan_extensions(std::string_view b, std::size_t i) {
  const std::size_t n = b.size();
  const auto skip_blanks = [&] {
    while (i < n && is_blank(b[i])) ++i;
    return i < n;
  };
  for (;;) {
    if (i == n) return need_more();
    if (!is_blank(b[i]) && b[i] != ';') return reached(i);
    if (!skip_blanks()) return need_more();
    if (b[i] != ';') return broken(WireFault::bad_chunk_extension);
    for (;;) {  // at a ';'
      ++i;
      if (!skip_blanks()) return need_more();
      if (!is_token_char(b[i])) return broken(WireFault::bad_chunk_extension);
      while (i < n && is_token_char(b[i])) ++i;
      if (i == n) return need_more();
      const bool blank = is_blank(b[i]);
      if (!skip_blanks()) return need_more();
      if (b[i] == ';') continue;
      if (b[i] != '=') return blank ? broken(WireFault::bad_chunk_extension) : reached(i);
      break;
    }
    ++i;  // the '='
    if (!skip_blanks()) return need_more();
    if (b[i] != '"') {
      if (!is_token_char(b[i])) return broken(WireFault::bad_chunk_extension);
      while (i < n && is_token_char(b[i])) ++i;
      if (i == n) return need_more();
    } else {
      for (;;) {
        if (++i == n) return need_more();
        if (b[i] == '"') break;
        if (b[i] == '\\' && ++i == n) return need_more();
      }
      ++i;
    }
  }
}

// Field text from `i` to its CRLF: blanks, visible characters and bytes from 0x80. `end` is where
// the text ends (before the CRLF); the scan reaches the byte after the LF.
Scan scan_line_text(std::string_view s, std::size_t i, std::size_t& end) {
  for (;; ++i) {
    if (i >= s.size()) return need_more();
    const auto c = static_cast<unsigned char>(s[i]);
    if (c != '\t' && (c < 0x20 || c == 0x7F)) break;
  }
  if (s[i] != '\r') return broken(WireFault::bad_value);
  if (i + 1 >= s.size()) return need_more();
  if (s[i + 1] != '\n') return broken(WireFault::bad_line_ending);
  end = i;
  return reached(i + 2);
}

std::size_t trim_back(std::string_view s, std::size_t first, std::size_t end) {
  while (end > first && is_blank(s[end - 1])) --end;
  return end;
}

// One field line at `i`, folded lines joined by a blank: its name and value.
Scan scan_field(std::string_view s, std::size_t i, std::string_view& name, std::string& value) {
  const std::size_t start = i;
  while (s[i] != ':') {
    if (!is_token_char(s[i])) return broken(WireFault::bad_field);
    if (++i >= s.size()) return need_more();
  }
  if (i == start) return broken(WireFault::bad_field);
  name = s.substr(start, i - start);
  ++i;
  const auto skip_blanks = [&] {
    while (i + 1 <= s.size() && is_blank(s[i])) ++i;
    return i + 1 <= s.size();
  };
  // The next line of the value: its text [first, end), blanks trimmed, with `i` at the byte after
  // it (a blank there folds the following line in); or what to hand back when the line is not
  // all there yet or is broken.
  std::size_t first = 0;
  std::size_t end = 0;
  const auto next_line = [&]() -> std::optional<Scan> {
    if (!skip_blanks()) return need_more();
    first = i;
    const Scan line = scan_line_text(s, i, end);
    if (line.more || line.fault) return line;
    i = line.at;
    if (i + 1 > s.size()) return need_more();
    end = trim_back(s, first, end);
    return std::nullopt;
  };
  // Empty lines before the first text of a folded value count for nothing.
  for (;;) {
    if (std::optional<Scan> stop = next_line()) return *stop;
    if (!is_blank(s[i])) {
      value.assign(s.substr(first, end - first));
      return reached(i);
    }
    ++i;
    if (end != first) break;
  }
  value.assign(s.substr(first, end - first));
  if (value.size() > kMaxFoldedValueBytes) return broken(WireFault::header_limit);
  for (;;) {
    if (std::optional<Scan> stop = next_line()) return *stop;
    if (end != first) {
      if (value.size() + 1 + (end - first) > kMaxFoldedValueBytes) return broken(WireFault::header_limit);
      value += ' ';
      value.append(s.substr(first, end - first));
    }
    if (!is_blank(s[i])) return reached(i);
    ++i;
  }
}

// A comma-separated list of tokens, blanks allowed around them, empty elements allowed.
bool is_token_list(std::string_view value) {
  bool after_token = false;
  for (std::size_t i = 0; i < value.size();) {
    if (is_blank(value[i])) {
      ++i;
    } else if (value[i] == ',') {
      after_token = false;
      ++i;
    } else if (is_token_char(value[i]) && !after_token) {
      while (i < value.size() && is_token_char(value[i])) ++i;
      after_token = true;
    } else {
      return false;
    }
  }
  return true;
}

// The trailer section: field lines, then the blank line that ends it (`section` ends with it).
// Trailers are dropped, but they may not redo the framing or break a connection list.
Scan check_trailers(std::string_view section) {
  std::size_t i = 0;
  std::string value;
  for (;;) {
    if (i + 2 > section.size()) return need_more();
    if (section[i] == '\r') {
      if (section[i + 1] != '\n') return broken(WireFault::bad_line_ending);
      return reached(i + 2);
    }
    std::string_view name;
    const Scan field = scan_field(section, i, name, value);
    if (field.more || field.fault) return field;
    if (equals_ignoring_case(name, "Content-Length")) return broken(WireFault::bad_content_length);
    if (equals_ignoring_case(name, "Transfer-Encoding")) return broken(WireFault::bad_transfer_encoding);
    if ((equals_ignoring_case(name, "Connection") || equals_ignoring_case(name, "Proxy-Connection")) &&
        !is_token_list(value)) {
      return broken(WireFault::bad_value);
    }
    i = field.at;
  }
}

}  // namespace

ChunkedDecoder::Step ChunkedDecoder::decode(std::string_view raw, const Sink& sink) {
  Step step;
  const auto fail = [&step](WireFault fault) {
    step.fault = fault;
    return step;
  };
  for (;;) {
    const std::string_view rest = raw.substr(step.used);
    if (state_ == State::done) return step;
    if (state_ == State::data) {
      const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(data_left_, rest.size()));
      if (take > 0) sink(rest.substr(0, take));
      step.used += take;
      data_left_ -= take;
      if (data_left_ > 0) return step;
      state_ = State::line;
      after_data_ = true;
      continue;
    }

    // A chunk line: the data's CRLF before it, once there was data; it ends at its first CR.
    // The CRLF is judged only once two more bytes have come with it.
    const std::size_t start = after_data_ ? 2 : 0;
    if (rest.size() < start + 2) return step;
    if (after_data_ && (rest[0] != '\r' || rest[1] != '\n')) return fail(WireFault::bad_chunk);
    const std::size_t cr = rest.find('\r', start);
    if (cr == std::string_view::npos || cr + 1 == rest.size()) return step;
    if (rest[cr + 1] != '\n') return fail(WireFault::bad_line_ending);
    std::size_t at = start;
    const std::optional<std::uint64_t> size = chunk_size(rest, at);
    if (!size) return fail(WireFault::bad_chunk);

    if (*size > 0) {
      const Scan extensions = scan_extensions(rest, at);
      if (extensions.more) return step;
      if (extensions.fault) return fail(*extensions.fault);
      if (extensions.at != cr) return fail(WireFault::bad_chunk_extension);
      step.used += cr + 2;
      data_left_ = *size;
      state_ = State::data;
      continue;
    }

    // The last chunk is taken together with its trailer section, which ends at a blank line.
    const std::size_t blank_line = rest.find("\r\n\r\n", cr);
    if (blank_line == std::string_view::npos) return step;
    const std::size_t end = blank_line + 4;
    const Scan extensions = scan_extensions(rest, at);
    if (extensions.more) return step;
    if (extensions.fault) return fail(*extensions.fault);
    if (extensions.at != cr) return fail(WireFault::bad_chunk_extension);
    const Scan trailers = check_trailers(rest.substr(cr + 2, end - (cr + 2)));
    if (trailers.more) return step;
    if (trailers.fault) return fail(*trailers.fault);
    step.used += end;
    state_ = State::done;
    return step;
  }
}

}  // namespace qv
