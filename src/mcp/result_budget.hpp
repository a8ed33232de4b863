#pragma once
// How much of an answer a tool result may carry. A model's context is small next to what the
// application can answer (a whole environment list, a file's contents), and clients cap what
// they pass on, often by cutting text anywhere. So a result stays within a number of characters
// (its text and structured copy together), and an answer over it is cut here, where it can be
// cut as JSON: arrays keep their first items, a long string its beginning, an object the members
// that fit, and whatever is left out is counted in a note that says how to ask for less.
//
// The answer is read once, without being held a second time as a value: what is kept is built
// as it is read, so memory stays near the answer's own size however large it is.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_text.hpp"

namespace qv::mcp {

inline constexpr std::size_t kDefaultMaxResultChars = 100'000;
// Room for a useful piece of an answer next to its note.
inline constexpr std::size_t kMinMaxResultChars = 2'000;
// The longest note about a cut: the cut text gets the rest.
inline constexpr std::size_t kCutNoteChars = 700;

// The key some clients read from a tool's `_meta` for the largest result they should keep whole.
inline constexpr std::string_view kResultSizeHintKey = "anthropic/maxResultSizeChars";

// Characters (code points) of UTF-8 text; a byte that is not UTF-8 counts as one.
std::size_t count_chars(std::string_view text);

// Where a cut answer lost something.
struct CutPlace {
  std::string path;  // "data.list", "" for the answer itself
  enum class What { items, members, characters } what = What::items;
  std::size_t shown = 0;                    // items, members or characters kept
  std::size_t total = 0;                    // as many as the answer had
  std::vector<std::string> left_out_names;  // members: the first few names left out
};

struct CutAnswer {
  std::string text;  // compact JSON, at most the characters asked for
  std::vector<CutPlace> places;
};

// The answer as JSON cut to at most `max_chars` characters, every string and member name with
// `key` masked; nothing when the answer is not one JSON value. Numbers keep their own digits.
std::optional<CutAnswer> cut_json_answer(std::string_view answer, std::size_t max_chars, std::string_view key);
// The same cut with every event from the JSON library's reader, token by token: what the quicker
// reading above must always agree with.
std::optional<CutAnswer> cut_json_answer_by_library(std::string_view answer, std::size_t max_chars,
                                                    std::string_view key);

// The beginning of an answer that is not JSON, at most `max_chars` characters, decoded as the
// whole text would be (bytes that are not UTF-8 read as U+FFFD).
std::string cut_text_answer(std::string_view answer, std::size_t max_chars);

// The note after a cut answer, at most kCutNoteChars: the limit, what was left out where, and
// the arguments that ask for less (`paging` first, then `filters`).
std::string cut_note(std::size_t max_chars, std::size_t answer_chars, const std::vector<CutPlace>& places,
                     const std::vector<std::string>& paging, const std::vector<std::string>& filters);

// True when a number in the JSON text is an integer that 64 bits cannot hold or a number no
// double holds: read as a value it would be rounded, so only the text shows it exactly.
bool has_number_beyond_64_bits(std::string_view json_text);

// Every tool of a tools/list result says, in its `_meta`, how many characters its results keep.
void announce_result_budget(Json& tool_list, std::size_t max_chars);

}  // namespace qv::mcp
