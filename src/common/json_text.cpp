#include "common/json_text.hpp"

#include <algorithm>
#include <utility>
#include <vector>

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

// The reader takes a NUL byte for the end of the input, so `{"a":1}<NUL>{"b":2}` would pass as
// `{"a":1}`. A NUL is never valid JSON text: it is refused where it stands, unless the reader
// stopped at an error before it.
Error nul_byte_error(std::string_view text, std::size_t at) {
  const std::string_view before = text.substr(0, at);
  const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  const auto line = 1 + std::count(before.begin(), before.end(), '\n');
  return Error{"parse error at line " + std::to_string(line) + ", column " + std::to_string(at - line_start + 1) +
               ": a NUL byte (U+0000) is not allowed in JSON text"};
}

// Parses one JSON value; trailing non-blank text is a failure. Never throws.
Result<Json> parse_value(std::string_view text) {
  const std::size_t nul = text.find('\0');
  try {
    Json value = Json::parse(text.begin(), text.end());
    if (nul != std::string_view::npos) return nul_byte_error(text, nul);
    return value;
  } catch (const Json::parse_error& e) {
    // e.byte counts the bytes read, the failing one included.
    if (nul != std::string_view::npos && e.byte > nul) return nul_byte_error(text, nul);
    return Error{reader_error_text(e, text)};
  } catch (const Json::exception& e) {
    return Error{decode_utf8_lossy(json_error_text(e))};
  }
}

}  // namespace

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

std::string write_json(const Json& value, std::size_t size_hint) {
  // The library's writer recurses once per nesting level, so a deeply nested --json-data
  // (a single argument may hold hundreds of thousands of brackets) would overflow the stack.
  // Arrays and objects are walked here with an explicit stack; only scalars and keys go
  // through the library, so the text is the same as its compact output.
  struct Frame {
    const Json* container;
    Json::const_iterator next;
    bool first;
  };
  std::string out;
  out.reserve(size_hint);
  std::vector<Frame> stack;
  // Scalars are written straight onto the end of the text: a large string value is never held
  // a second time on its way there.
  nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char>(out), ' ',
                                            Json::error_handler_t::replace);
  const auto write_scalar = [&writer](const Json& scalar) {
    // Invalid UTF-8 in a string is replaced rather than thrown on; non-ASCII stays UTF-8.
    writer.dump(scalar, false, false, 0);
  };
  const auto visit = [&](const Json& v) {
    if (!v.is_array() && !v.is_object()) return write_scalar(v);
    out += v.is_array() ? '[' : '{';
    stack.push_back(Frame{&v, v.cbegin(), true});
  };
  visit(value);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.container->cend()) {
      out += top.container->is_array() ? ']' : '}';
      stack.pop_back();
      continue;
    }
    if (!top.first) out += ',';
    top.first = false;
    const auto it = top.next++;
    if (top.container->is_object()) {
      write_scalar(Json(it.key()));
      out += ':';
    }
    visit(*it);  // may grow the stack: `top` is not used after this
  }
  return out;
}

Result<std::optional<Json>> parse_json_data(std::optional<std::string_view> text, std::string_view option) {
  if (!text) return std::optional<Json>{};
  auto parsed = parse_value(*text);
  if (!parsed) return Error{"invalid JSON for " + std::string(option) + ": " + parsed.error()};
  return std::optional<Json>{std::move(parsed.value())};
}

Result<Json> parse_json_object_arg(std::string_view text) {
  auto parsed = parse_value(text);
  if (!parsed) return Error{"invalid JSON object: " + parsed.error()};
  if (!parsed.value().is_object()) return Error{std::string("expected a JSON object")};
  return std::move(parsed.value());
}

}  // namespace qv
