#include "mcp/result_budget.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/json_compact.hpp"
#include "common/json_tokens.hpp"
#include "common/utf8.hpp"
#include "mcp/key_mask.hpp"

namespace qv::mcp {

namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A few names of members left out are enough for the note to say which ones.
constexpr std::size_t kNamedLeftOut = 4;
// A string is only cut when this much of it still fits; less reads as noise.
constexpr std::size_t kShortestStringPiece = 16;

// Reads the answer as events and writes, in the same pass, the compact text of what fits.
// Before anything is cut, a tenth of the room is kept back, so that after a long array is cut
// the short members that follow it (a total, a status) still fit. Once an array loses an item
// it keeps no later ones (it shows its first items); an object keeps every later member that
// fits.
class Cutter {
 public:
  using string_t = Json::string_t;
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using binary_t = Json::binary_t;

  Cutter(std::size_t max_chars, std::string_view key) : limit_(max_chars), reserve_(max_chars / 10), key_(key) {}

  bool null() { return value("null", false); }
  bool boolean(bool b) { return value(b ? "true" : "false", false); }
  bool number_integer(number_integer_t n) { return value(std::to_string(n), false); }
  bool number_unsigned(number_unsigned_t n) { return value(std::to_string(n), false); }
  bool number_float(number_float_t, const string_t& text) { return value(text, false); }
  bool string(string_t& s) {
    if (skip_depth_ > 0) return value({}, false);
    mask_key(s, key_);
    return value(json_string(s), false, &s);
  }
  bool binary(binary_t&) { return value("null", false); }  // JSON text has none
  bool start_object(std::size_t) { return value("{", true); }
  bool start_array(std::size_t) { return value("[", true); }
  bool key(string_t& name) {
    if (skip_depth_ == 0) {
      mask_key(name, key_);
      pending_key_ = std::move(name);
    }
    return true;
  }
  bool end_object() { return end('}'); }
  bool end_array() { return end(']'); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  CutAnswer finish() && { return {std::move(out_), std::move(places_)}; }

  // For a reader that sees the tokens' text: a number as the library's events would write it
  // (an integer as its value's digits, which differ from the text only for "-0"; any other
  // number as its text).
  bool number_text(std::string_view text) { return value(text == "-0" ? std::string_view("0") : text, false); }
  // Inside a container left out whole: nothing in it matters but where it ends.
  bool skipping() const { return skip_depth_ > 0; }
  // In an array that takes no more items: the rest of them only count.
  bool takes_no_more_items() const {
    return skip_depth_ == 0 && !frames_.empty() && frames_.back().array && frames_.back().stopped;
  }
  void count_items_left_out(std::size_t items) { frames_.back().total += items; }

 private:
  struct Frame {
    bool array = false;
    bool stopped = false;  // an array that lost something takes no more items
    bool lost = false;     // something within it was left out or cut
    std::size_t kept = 0;
    std::size_t total = 0;
    std::string path;
    std::vector<std::string> left_out_names;
    // Where the text stood before it (its comma and name included): an array item that loses
    // something is taken back whole, so an array shows whole items.
    std::size_t out_at = 0;
    std::size_t chars_at = 0;
    std::size_t places_at = 0;
  };

  // Something was left out where the events stand: every array around it takes no more items.
  void mark_lost() {
    cut_ = true;
    for (Frame& frame : frames_) {
      frame.lost = true;
      if (frame.array) frame.stopped = true;
    }
  }

  std::size_t room() const {
    const std::size_t limit = cut_ ? limit_ : limit_ - reserve_;
    const std::size_t used = out_chars_ + frames_.size();  // every open container still needs its closer
    return used >= limit ? 0 : limit - used;
  }

  void append(std::string_view text) {
    out_ += text;
    out_chars_ += count_chars(text);
  }

  static std::string child_path(const Frame* parent, const std::string& name) {
    if (parent == nullptr) return {};
    if (parent->array) return parent->path + "[" + std::to_string(parent->total - 1) + "]";
    return parent->path.empty() ? name : parent->path + "." + name;
  }

  void left_out(Frame& parent, std::string name) {
    if (!parent.array && parent.left_out_names.size() < kNamedLeftOut) parent.left_out_names.push_back(std::move(name));
    mark_lost();
  }

  struct StringPiece {
    std::string text;       // a JSON string, quotes included
    std::size_t taken = 0;  // characters of the string it keeps
  };

  // The string's beginning as a JSON string of at most `room` characters, when a useful piece fits.
  std::optional<StringPiece> string_piece(const std::string& s, std::size_t room) const {
    if (room < kShortestStringPiece + 2) return std::nullopt;
    std::string piece = "\"";
    std::size_t chars = 1;
    std::size_t taken = 0;
    std::size_t at = 0;
    std::string escaped;
    while (at < s.size()) {
      std::size_t next = at + 1;
      while (next < s.size() && is_continuation(s[next])) ++next;
      escaped.clear();
      append_json_escaped(escaped, std::string_view(s).substr(at, next - at));
      const std::size_t cost = count_chars(escaped);
      if (chars + cost + 1 > room) break;
      piece += escaped;
      chars += cost;
      ++taken;
      at = next;
    }
    piece += '"';
    return StringPiece{std::move(piece), taken};
  }

  // One value where the events stand: `text` is a scalar's whole text or a container's opener.
  bool value(std::string_view text, bool opens, const std::string* whole_string = nullptr) {
    if (skip_depth_ > 0) {
      if (opens) ++skip_depth_;
      return true;
    }
    Frame* parent = frames_.empty() ? nullptr : &frames_.back();
    std::string name;
    if (parent != nullptr) {
      ++parent->total;
      if (!parent->array) name = std::move(pending_key_);
    }
    if (parent != nullptr && parent->stopped) {
      if (opens) skip_depth_ = 1;
      return true;
    }
    std::string prefix;
    if (parent != nullptr && parent->kept > 0) prefix += ',';
    if (parent != nullptr && !parent->array) prefix += json_string(name) + ":";
    const std::size_t prefix_chars = count_chars(prefix);
    const std::size_t space = room();
    if (prefix_chars + count_chars(text) + (opens ? 1 : 0) <= space) {
      const std::size_t out_at = out_.size();
      const std::size_t chars_at = out_chars_;
      append(prefix);
      append(text);
      if (parent != nullptr) ++parent->kept;
      if (opens) {
        frames_.push_back(Frame{.array = text == "[",
                                .path = child_path(parent, name),
                                .out_at = out_at,
                                .chars_at = chars_at,
                                .places_at = places_.size()});
      }
      return true;
    }
    if (whole_string != nullptr && space > prefix_chars) {
      if (auto piece = string_piece(*whole_string, space - prefix_chars)) {
        append(prefix);
        append(piece->text);
        if (parent != nullptr) ++parent->kept;
        mark_lost();
        places_.push_back(CutPlace{.path = child_path(parent, name),
                                   .what = CutPlace::What::characters,
                                   .shown = piece->taken,
                                   .total = count_chars(*whole_string)});
        return true;
      }
    }
    if (opens) skip_depth_ = 1;
    if (parent != nullptr) {
      left_out(*parent, std::move(name));
    } else {
      mark_lost();
      nothing_fits_ = true;
    }
    return true;
  }

  bool end(char closer) {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    Frame* parent = frames_.empty() ? nullptr : &frames_.back();
    if (frame.lost && parent != nullptr && parent->array && parent->kept > 1) {
      // An item that lost something is taken back whole (the array's first items stay whole);
      // the first item is kept in part, so something of the array shows.
      out_.resize(frame.out_at);
      out_chars_ = frame.chars_at;
      places_.resize(frame.places_at);
      --parent->kept;
      return true;
    }
    append(std::string_view(&closer, 1));
    if (frame.kept < frame.total) {
      places_.push_back(CutPlace{.path = std::move(frame.path),
                                 .what = frame.array ? CutPlace::What::items : CutPlace::What::members,
                                 .shown = frame.kept,
                                 .total = frame.total,
                                 .left_out_names = std::move(frame.left_out_names)});
    }
    return true;
  }

  std::size_t limit_;
  std::size_t reserve_;
  std::string_view key_;
  std::string out_;
  std::size_t out_chars_ = 0;
  bool cut_ = false;
  bool nothing_fits_ = false;
  std::vector<Frame> frames_;
  std::size_t skip_depth_ = 0;  // levels inside a container left out whole
  std::string pending_key_;
  std::vector<CutPlace> places_;

 public:
  bool nothing_fits() const { return nothing_fits_; }
};

// The answer's events for the cutter, from its tokens as the library's reader takes them (a
// leading byte-order mark skipped, a NUL byte after the value read as the end), but for what
// the cutter leaves out: a container left out whole, or the items after an array stopped, is
// only checked (json_value_length), which reads blocks at a time and builds no token. A large
// answer is mostly that, past its first hundred thousand characters.
class AnswerEvents {
 public:
  explicit AnswerEvents(std::string_view text) : text_(text) {}

  bool run(Cutter& cutter) {
    if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
    std::vector<char> open;  // the closer each open container waits for
    bool want_value = true;
    for (;;) {
      skip_blanks();
      if (want_value) {
        if (ended()) return false;
        const char c = text_[at_];
        if (c == '{' || c == '[') {
          const bool object = c == '{';
          if (object) {
            cutter.start_object(kUnknownSize);
          } else {
            cutter.start_array(kUnknownSize);
          }
          if (cutter.skipping()) {
            if (!skip_value()) return false;
            close(cutter, object);
            want_value = false;
            continue;
          }
          ++at_;
          skip_blanks();
          if (!ended() && text_[at_] == (object ? '}' : ']')) {
            ++at_;
            close(cutter, object);
            want_value = false;
            continue;
          }
          open.push_back(object ? '}' : ']');
          if (object && !key(cutter)) return false;
          continue;
        }
        if (!scalar(cutter)) return false;
        want_value = false;
        continue;
      }
      if (open.empty()) return ended() || text_[at_] == '\0';
      if (ended()) return false;
      if (text_[at_] == ',') {
        ++at_;
        if (open.back() == '}') {
          skip_blanks();
          if (!key(cutter)) return false;
        } else if (cutter.takes_no_more_items()) {
          if (!count_items_left(cutter)) return false;
          open.pop_back();
          close(cutter, false);
          continue;
        }
        want_value = true;
        continue;
      }
      if (text_[at_] != open.back()) return false;
      ++at_;
      close(cutter, open.back() == '}');
      open.pop_back();
    }
  }

 private:
  static constexpr std::size_t kUnknownSize = static_cast<std::size_t>(-1);

  bool ended() const { return at_ >= text_.size(); }
  void skip_blanks() {
    while (at_ < text_.size() && is_json_blank(text_[at_])) ++at_;
  }
  static void close(Cutter& cutter, bool object) {
    if (object) {
      cutter.end_object();
    } else {
      cutter.end_array();
    }
  }

  // One whole value from here, checked; its text.
  std::optional<std::string_view> token() {
    const std::optional<std::size_t> length = json_value_length(text_.substr(at_));
    if (!length) return std::nullopt;
    const std::string_view text = text_.substr(at_, *length);
    at_ += *length;
    return text;
  }
  bool skip_value() { return token().has_value(); }

  // A string token's text as the reader decodes it.
  static std::string decoded(std::string_view token) {
    std::optional<std::string> text = decoded_member_name(token);
    return text ? std::move(*text) : std::string();
  }

  bool key(Cutter& cutter) {
    if (ended() || text_[at_] != '"') return false;
    const std::optional<std::string_view> name = token();
    if (!name) return false;
    std::string text = decoded(*name);
    cutter.key(text);
    skip_blanks();
    if (ended() || text_[at_] != ':') return false;
    ++at_;
    return true;
  }

  bool scalar(Cutter& cutter) {
    const std::optional<std::string_view> text = token();
    if (!text) return false;
    switch (text->front()) {
      case '"': {
        std::string value = decoded(*text);
        return cutter.string(value);
      }
      case 't': return cutter.boolean(true);
      case 'f': return cutter.boolean(false);
      case 'n': return cutter.null();
      default: return cutter.number_text(*text);
    }
  }

  // The items after the one just read, up to and past the array's closer, only counted.
  bool count_items_left(Cutter& cutter) {
    std::size_t items = 0;
    for (;;) {
      skip_blanks();
      if (!skip_value()) return false;
      ++items;
      skip_blanks();
      if (ended()) return false;
      const char c = text_[at_++];
      if (c == ']') break;
      if (c != ',') return false;
    }
    cutter.count_items_left_out(items);
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// Looks at the numbers only.
struct NumberCheck : nlohmann::json_sax<Json> {
  bool beyond = false;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t value, const string_t& text) override {
    // An integer too large for 64 bits is read as a double; so is every number with a point or
    // an exponent, which only matters when no double holds it.
    if (text.find_first_of(".eE") == string_t::npos || !std::isfinite(value)) beyond = true;
    return true;
  }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

std::string joined(const std::vector<std::string>& names, std::size_t most) {
  std::string out;
  for (std::size_t i = 0; i < names.size() && i < most; ++i) {
    if (i > 0) out += ", ";
    out += names[i];
  }
  return out;
}

std::string place_words(const CutPlace& place) {
  const std::string where = place.path.empty() ? "the answer" : place.path;
  switch (place.what) {
    case CutPlace::What::items:
      return where + " shows its first " + std::to_string(place.shown) + " of " + std::to_string(place.total) +
             " items";
    case CutPlace::What::characters:
      return where + " shows its first " + std::to_string(place.shown) + " of " + std::to_string(place.total) +
             " characters";
    case CutPlace::What::members: break;
  }
  std::string words = where + " leaves out " + std::to_string(place.total - place.shown) + " of its " +
                      std::to_string(place.total) + " members";
  if (!place.left_out_names.empty()) words += " (" + joined(place.left_out_names, kNamedLeftOut) + ")";
  return words;
}

// The first `max_chars` characters of valid UTF-8.
std::string first_chars(std::string text, std::size_t max_chars) {
  std::size_t chars = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (is_continuation(text[at])) continue;
    if (chars == max_chars) {
      text.resize(at);
      break;
    }
    ++chars;
  }
  return text;
}

}  // namespace

std::size_t count_chars(std::string_view text) { return count_non_continuation_bytes(text); }

std::optional<CutAnswer> cut_json_answer(std::string_view answer, std::size_t max_chars, std::string_view key) {
  Cutter cutter(max_chars, key);
  if (!AnswerEvents(answer).run(cutter) || cutter.nothing_fits()) return std::nullopt;
  return std::move(cutter).finish();
}

std::optional<CutAnswer> cut_json_answer_by_library(std::string_view answer, std::size_t max_chars,
                                                    std::string_view key) {
  Cutter cutter(max_chars, key);
  // The events come from the answer's own bytes: the reader holds one token at a time.
  const bool whole = Json::sax_parse(answer.begin(), answer.end(), &cutter);
  if (!whole || cutter.nothing_fits()) return std::nullopt;
  return std::move(cutter).finish();
}

std::string cut_text_answer(std::string_view answer, std::size_t max_chars) {
  // A character is at most four bytes, and a byte that is not UTF-8 one character.
  return first_chars(decode_utf8_lossy(answer.substr(0, std::min(answer.size(), max_chars * 4))), max_chars);
}

std::string cut_note(std::size_t max_chars, std::size_t answer_chars, const std::vector<CutPlace>& places,
                     const std::vector<std::string>& paging, const std::vector<std::string>& filters) {
  std::string note = "This answer was cut to fit the result limit of " + std::to_string(max_chars) +
                     " characters (the whole answer has " + std::to_string(answer_chars) + " characters)";
  if (places.empty()) {
    note += "; the text above is its beginning.";
  } else {
    // The outermost places last in reading order: report the innermost first, as they close.
    note += ": ";
    constexpr std::size_t kPlaces = 4;
    for (std::size_t i = 0; i < places.size() && i < kPlaces; ++i) {
      if (i > 0) note += "; ";
      note += place_words(places[i]);
    }
    if (places.size() > kPlaces) note += "; and " + std::to_string(places.size() - kPlaces) + " more places";
    note += ".";
  }
  if (!paging.empty()) {
    note += " Ask for less with " + joined(paging, 4) + " (a smaller page, then the next ones)";
    if (!filters.empty()) note += ", or narrow it with " + joined(filters, 6);
    note += ".";
  } else if (!filters.empty()) {
    note += " Narrow it with " + joined(filters, 6) + ".";
  } else {
    note += " This tool has no arguments that ask for less; use what the text shows.";
  }
  return first_chars(std::move(note), kCutNoteChars);
}

bool has_number_beyond_64_bits(std::string_view json_text) {
  NumberCheck check;
  (void)Json::sax_parse(json_text.begin(), json_text.end(), &check);
  return check.beyond;
}

void announce_result_budget(Json& tool_list, std::size_t max_chars) {
  const auto tools = tool_list.find("tools");
  if (tools == tool_list.end() || !tools->is_array()) return;
  for (Json& tool : *tools) tool["_meta"][std::string(kResultSizeHintKey)] = max_chars;
}

}  // namespace qv::mcp
