#include "common/json_text.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>
#include <vector>

#include "common/json_string_scan.hpp"
#include "common/memory_pages.hpp"
#include "common/utf8.hpp"

namespace qv {

namespace {

// The reader quotes the token it was reading ("last read: '...'"), which ends where it stopped,
// possibly inside a character ("\xC3" for "é"): the rest of that character follows the stopping
// point in the input, so it is quoted whole. Anything still not UTF-8 (input that never was) is
// replaced, so the message can always be printed.
std::string reader_error_text(const Json::parse_error& e, std::string_view input) {
  std::string message = json_error_text(e);
  const CutCharacter cut = e.byte <= input.size() ? cut_character_at_end(input.substr(0, e.byte)) : CutCharacter{};
  if (cut.missing > 0) {
    // The cut-off bytes open with a non-ASCII byte, so only the token can hold them.
    const std::string token_end = std::string(input.substr(e.byte - cut.present, cut.present)) + "'";
    const std::size_t at = message.rfind(token_end);
    if (at != std::string::npos) message.insert(at + cut.present, input.substr(e.byte, cut.missing));
  }
  return decode_utf8_lossy(message);
}

// "parse error at line <n>, column <n>: " at the start of the library's message: the place, the
// message then taken past it. Only the library's own spelling counts (no sign, no leading zero),
// so the place writes the same text back.
std::optional<JsonError::Place> leading_place(std::string_view& message) {
  constexpr std::string_view kLine = "parse error at line ";
  constexpr std::string_view kColumn = ", column ";
  if (!message.starts_with(kLine)) return std::nullopt;
  JsonError::Place place;
  const char* const end = message.data() + message.size();
  const auto line = std::from_chars(message.data() + kLine.size(), end, place.line);
  if (line.ec != std::errc{} || !std::string_view(line.ptr, end - line.ptr).starts_with(kColumn)) return std::nullopt;
  if (std::from_chars(line.ptr + kColumn.size(), end, place.column).ec != std::errc{}) return std::nullopt;
  const std::string written = json_error_description(JsonError{place});
  if (!message.starts_with(written)) return std::nullopt;
  message.remove_prefix(written.size());
  return place;
}

// The library gives its error as one text,
//   parse error at line <n>, column <n>: <what>[; last read: '<token>'][; expected <token kind>]
// (a fault of the whole text without the place), taken apart here into the error's fields, once,
// where the library hands it over. A text of another form is all `what`; whatever the form, the
// fields put together again (json_error_description) give the text back byte for byte.
JsonError split_reader_message(std::string_view message) {
  JsonError error;
  error.place = leading_place(message);
  constexpr std::string_view kLastRead = "; last read: '";
  constexpr std::string_view kExpected = "; expected ";
  constexpr std::string_view kQuotedThenExpected = "'; expected ";
  // What the reader found wrong comes first, in words of its own (which may say what it
  // expected, "invalid number; expected digit after '-'"): the first mark is its own.
  if (const std::size_t read_at = message.find(kLastRead); read_at != std::string_view::npos) {
    std::string_view token = message.substr(read_at + kLastRead.size());
    // The token may hold quotes: it ends at the last one, or at the last before the expectation.
    if (const std::size_t quote_at = token.rfind(kQuotedThenExpected); quote_at != std::string_view::npos) {
      error.expected = std::string(token.substr(quote_at + kQuotedThenExpected.size()));
      token = token.substr(0, quote_at);
    } else if (token.ends_with('\'')) {
      token.remove_suffix(1);
    } else {
      error.what = std::string(message);
      return error;
    }
    error.what = std::string(message.substr(0, read_at));
    error.last_read = std::string(token);
    return error;
  }
  if (const std::size_t expected_at = message.rfind(kExpected); expected_at != std::string_view::npos) {
    error.expected = std::string(message.substr(expected_at + kExpected.size()));
    message = message.substr(0, expected_at);
  }
  error.what = std::string(message);
  return error;
}

// The reader takes a NUL byte for the end of the input, so `{"a":1}<NUL>{"b":2}` would pass as
// `{"a":1}`. A NUL is never valid JSON text: it is refused where it stands, unless the reader
// stopped at an error before it.
JsonError nul_byte_error(std::string_view text, std::size_t at) {
  const std::string_view before = text.substr(0, at);
  const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  const auto line = 1 + std::count(before.begin(), before.end(), '\n');
  return JsonError{JsonError::Place{static_cast<std::uint64_t>(line), at - line_start + 1},
                   "a NUL byte (U+0000) is not allowed in JSON text"};
}

}  // namespace

Result<Json, JsonError> parse_json_value(std::string_view text) {
  const std::size_t nul = text.find('\0');
  try {
    Json value = Json::parse(text.begin(), text.end());
    if (nul != std::string_view::npos) return nul_byte_error(text, nul);
    return value;
  } catch (const Json::parse_error& e) {
    // e.byte counts the bytes read, the failing one included.
    if (nul != std::string_view::npos && e.byte > nul) return nul_byte_error(text, nul);
    return split_reader_message(reader_error_text(e, text));
  } catch (const Json::exception& e) {
    return split_reader_message(decode_utf8_lossy(json_error_text(e)));
  }
}

// A copy that walks nesting with an explicit stack: the library's copy recurses once per level,
// and an object-valued flag can nest as deep as one argument allows.
Json copy_json(const Json& source) {
  const auto empty_like = [](const Json& v) { return v.is_array() ? Json::array() : Json::object(); };
  if (!source.is_structured()) return source;
  Json root = empty_like(source);
  struct Job {
    const Json* from;
    Json* to;
  };
  std::vector<Job> jobs{{&source, &root}};
  while (!jobs.empty()) {
    const Job job = jobs.back();
    jobs.pop_back();
    if (job.from->is_array()) {
      // Reserved up front, so the children's addresses stay valid while their jobs wait.
      job.to->get_ref<Json::array_t&>().reserve(job.from->size());
      for (const Json& item : *job.from) {
        job.to->push_back(item.is_structured() ? empty_like(item) : item);
        if (item.is_structured()) jobs.push_back({&item, &job.to->back()});
      }
    } else {
      for (auto it = job.from->cbegin(); it != job.from->cend(); ++it) {
        Json& slot = (*job.to)[it.key()];
        slot = it->is_structured() ? empty_like(*it) : *it;
        if (it->is_structured()) jobs.push_back({&*it, &slot});
      }
    }
  }
  return root;
}

std::string json_error_text(const Json::exception& e) {
  // The library opens every message with "[json.exception.<kind>.<id>] ".
  std::string_view text = e.what();
  if (text.starts_with("[json.exception.")) {
    const auto end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

namespace {

// The library's writer recurses once per nesting level, so a deeply nested --json-data
// (a single argument may hold hundreds of thousands of brackets) would overflow the stack.
// Arrays and objects are walked here with an explicit stack; scalars and keys go through
// `write_scalar` and `write_key`, so the text is the same as the library's compact output when
// they write as it does.
template <typename Value, typename ScalarWriter, typename KeyWriter>
void walk_json(Value& value, std::string& out, ScalarWriter&& write_scalar, KeyWriter&& write_key) {
  using Iterator = decltype(value.begin());
  struct Frame {
    Value* container;
    Iterator next;
    bool first;
  };
  std::vector<Frame> stack;
  const auto visit = [&](Value& v) {
    if (!v.is_array() && !v.is_object()) return write_scalar(v);
    out += v.is_array() ? '[' : '{';
    stack.push_back(Frame{&v, v.begin(), true});
  };
  visit(value);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.container->end()) {
      out += top.container->is_array() ? ']' : '}';
      stack.pop_back();
      continue;
    }
    if (!top.first) out += ',';
    top.first = false;
    const auto it = top.next++;
    if (top.container->is_object()) {
      write_key(it.key());
      out += ':';
    }
    visit(*it);  // may grow the stack: `top` is not used after this
  }
}

using Serializer = nlohmann::detail::serializer<Json>;

// Scalars are written straight onto the end of the text: a large string value is never held
// a second time on its way there. Invalid UTF-8 in a string is replaced rather than thrown on;
// non-ASCII stays UTF-8.
Serializer serializer_into(std::string& out) {
  return Serializer(nlohmann::detail::output_adapter<char>(out), ' ', Json::error_handler_t::replace);
}

// A string from here on is handed back page by page as it is copied.
constexpr std::size_t kLongString = std::size_t{16} << 10;
constexpr std::size_t kCopySlice = std::size_t{1} << 20;

// Copies a long string of valid UTF-8 a slice at a time, each slice's pages handed back once
// it is in the text: the string and its copy are never both whole in memory.
void write_consuming_string(std::string& out, Json::string_t& text) {
  out += '"';
  char* released = text.data();
  for (std::size_t done = 0; done < text.size();) {
    const std::size_t slice = std::min(kCopySlice, text.size() - done);
    append_json_escaped(out, std::string_view(text).substr(done, slice));
    done += slice;
    released = release_pages(released, text.data() + done);
  }
  out += '"';
}

}  // namespace

void append_json_escaped(std::string& out, std::string_view text) {
  // Escaped a piece at a time into room on the stack, then appended whole: a text with many
  // quotes is not appended to a few bytes at a time.
  constexpr std::size_t kPiece = 1024;
  char room[6 * kPiece];
  while (!text.empty()) {
    const std::string_view piece = text.substr(0, kPiece);
    out.append(room, escape_json_string_bytes(room, piece));
    text.remove_prefix(piece.size());
  }
}

std::string json_string(std::string_view bytes) {
  std::string out = "\"";
  append_json_escaped(out, decode_utf8_lossy(bytes));
  out += '"';
  return out;
}

std::string write_json(const Json& value) {
  std::string out;
  Serializer writer = serializer_into(out);
  const auto write = [&writer](const Json& scalar) { writer.dump(scalar, false, false, 0); };
  walk_json(value, out, write, [&write](const std::string& key) { write(Json(key)); });
  return out;
}

std::string write_json_consuming(Json&& value, std::size_t size_hint) {
  std::string out;
  out.reserve(size_hint);
  Serializer writer = serializer_into(out);
  Json owned = std::move(value);
  const auto write = [&writer](const Json& scalar) { writer.dump(scalar, false, false, 0); };
  const auto write_consuming = [&](Json& scalar) {
    if (scalar.is_string()) {
      Json::string_t& text = scalar.get_ref<Json::string_t&>();
      if (text.size() >= kLongString && is_valid_utf8(text)) return write_consuming_string(out, text);
    }
    write(scalar);
  };
  walk_json(owned, out, write_consuming, [&write](const std::string& key) { write(Json(key)); });
  return out;
}

Result<Json> parse_json_object_arg(std::string_view text) {
  auto parsed = parse_json_value(text);
  if (!parsed) return Error{"invalid JSON object: " + json_error_description(parsed.error())};
  if (!parsed.value().is_object()) return Error{std::string("expected a JSON object")};
  return std::move(parsed.value());
}

}  // namespace qv
