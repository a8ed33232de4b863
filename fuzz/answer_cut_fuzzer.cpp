// An answer cut to a result limit as it is read. Input: two bytes choosing the limit, then the
// answer's bytes.
// Invariants: the cut is the one made from the library's events, token by token; a cut is valid
// JSON within the limit, without the key ("key" here), and each place it names lost something;
// an answer the library takes is cut unless it is one scalar too long for the limit; one the
// library refuses is no JSON cut; a text cut is valid UTF-8 within the limit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/json_text.hpp"
#include "common/utf8.hpp"
#include "fuzz/fuzz_support.hpp"
#include "mcp/result_budget.hpp"

using qv::Json;
using qvfuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t limit = 2 + (static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8) % 3000;
  const std::string_view answer(reinterpret_cast<const char*>(data) + 2, size - 2);

  const auto cut = qv::mcp::cut_json_answer(answer, limit, "key");
  const auto by_library = qv::mcp::cut_json_answer_by_library(answer, limit, "key");
  require(cut.has_value() == by_library.has_value(), "the cut and the library's cut disagree on cutting", answer);
  if (cut) {
    require(cut->text == by_library->text, "the cut differs from the library's cut", answer);
    require(cut->places.size() == by_library->places.size(), "the cut names other places", answer);
    for (std::size_t i = 0; i < cut->places.size(); ++i) {
      const qv::mcp::CutPlace& a = cut->places[i];
      const qv::mcp::CutPlace& b = by_library->places[i];
      require(a.path == b.path && a.what == b.what && a.shown == b.shown && a.total == b.total &&
                  a.left_out_names == b.left_out_names,
              "a place differs from the library's cut", answer);
    }
  }
  const Json value = Json::parse(answer.begin(), answer.end(), nullptr, false);
  const bool library_takes = !value.is_discarded();
  if (library_takes && !cut) require(!value.is_structured(), "a container was not cut", answer);
  if (cut) {
    require(library_takes, "a text the library refuses was cut as JSON", answer);
    require(qv::mcp::count_chars(cut->text) <= limit, "the cut is over the limit", cut->text);
    require(!Json::parse(cut->text, nullptr, false).is_discarded(), "the cut is not JSON", cut->text);
    require(cut->text.find("key") == std::string::npos, "the key is in the cut", cut->text);
    for (const qv::mcp::CutPlace& place : cut->places) {
      require(place.shown < place.total, "a place that lost nothing", place.path);
    }
  }
  const std::string text = qv::mcp::cut_text_answer(answer, limit);
  require(qv::mcp::count_chars(text) <= limit, "the text cut is over the limit", text);
  require(qv::is_valid_utf8(text), "the text cut is not UTF-8", text);
  return 0;
}
