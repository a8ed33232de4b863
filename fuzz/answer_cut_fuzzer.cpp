// An answer cut to a result limit as it is read. Input: two bytes choosing the limit, then the
// answer's bytes.
// Invariants: the cut is the one made from the library's events, token by token; a cut is valid
// JSON within the limit, without the key ("key" here), and each place it names lost something;
// an answer the library takes is cut unless it is one scalar too long for the limit; one the
// library refuses is no JSON cut; a text cut is valid UTF-8 within the limit. Of an answer the
// library takes, the numbers a client would round (that leave the structured copy out) are found
// as the library's own numbers show them: an integer past 2^53 - 1, or a number whose double's
// shortest writing is another number.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/json_text.hpp"
#include "common/utf8.hpp"
#include "fuzz/fuzz_support.hpp"
#include "mcp/result_budget.hpp"
#include "mcp/rounded_numbers.hpp"

using qv::Json;
using qvfuzz::require;

namespace {

constexpr std::uint64_t kLargestExactInteger = (std::uint64_t{1} << 53) - 1;

// A decimal number's value as its significant digits and where the point stands after the
// first of them; zero has no digits.
std::pair<std::string, long long> significant(std::string_view number) {
  if (!number.empty() && number[0] == '-') number.remove_prefix(1);
  const std::size_t e = number.find_first_of("eE");
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view power = number.substr(e + 1);
    number = number.substr(0, e);
    const bool negative = !power.empty() && power[0] == '-';
    if (!power.empty() && (power[0] == '-' || power[0] == '+')) power.remove_prefix(1);
    for (const char c : power) exponent = std::min(exponent * 10 + (c - '0'), 100'000'000LL);
    if (negative) exponent = -exponent;
  }
  std::string digits;
  long long point = 0;  // digits before the point
  bool before_point = true;
  for (const char c : number) {
    if (c == '.') {
      before_point = false;
      continue;
    }
    if (digits.empty() && c == '0') {
      if (!before_point) --point;
      continue;
    }
    digits += c;
    if (before_point) ++point;
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) return {"", 0};
  return {digits, point + exponent};
}

struct RoundedByLibrary : nlohmann::json_sax<Json> {
  bool rounds = false;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t value) override {
    if (value < -static_cast<number_integer_t>(kLargestExactInteger) ||
        value > static_cast<number_integer_t>(kLargestExactInteger)) {
      rounds = true;
    }
    return true;
  }
  bool number_unsigned(number_unsigned_t value) override {
    if (value > kLargestExactInteger) rounds = true;
    return true;
  }
  bool number_float(number_float_t value, const string_t& text) override {
    char shortest[64];
    const auto written = std::to_chars(shortest, shortest + sizeof shortest, value);
    if (significant(std::string_view(shortest, written.ptr)) != significant(text)) rounds = true;
    if (std::floor(value) == value && std::fabs(value) > static_cast<double>(kLargestExactInteger)) rounds = true;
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

}  // namespace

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
  if (library_takes) {
    RoundedByLibrary numbers;
    require(Json::sax_parse(answer.begin(), answer.end(), &numbers), "the library's events refuse its text", answer);
    require(qv::mcp::has_number_a_client_rounds(answer) == numbers.rounds,
            "the numbers a client rounds are not the library's", answer);
  }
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
