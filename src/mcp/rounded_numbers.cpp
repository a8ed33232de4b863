#include "mcp/rounded_numbers.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/byte_blocks.hpp"

namespace qv::mcp {

namespace {

constexpr bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }
// The JSON library's reader takes a NUL byte outside strings for the end of the text, so the
// value is what comes before it.
constexpr bool stops_outside_strings(char c) { return c == '"' || c == '-' || is_decimal_digit(c) || c == '\0'; }

// From `at` on, where a string or a number starts (outside strings, nothing else holds digits),
// or the value ends at a NUL byte.
std::size_t next_stop_outside_strings(std::string_view text, std::size_t at) {
#if QV_BYTE_BLOCKS
  using namespace blocks;
  for (; at + kBlockBytes <= text.size(); at += kBlockBytes) {
    const Block x = load(text.data() + at);
    // Signed, the bytes from 0x80 on are below '0'.
    const Block digit = both(above_signed(x, '0' - 1), below_signed(x, '9' + 1));
    const Mask stops = bits(either(either(digit, equal(x, '\0')), either(equal(x, '"'), equal(x, '-'))));
    if (stops != 0) return at + first_marked(stops);
  }
#endif
  while (at < text.size() && !stops_outside_strings(text[at])) ++at;
  return at;
}

// From `at` inside a string, its next quote or backslash.
std::size_t next_quote_or_backslash(std::string_view text, std::size_t at) {
#if QV_BYTE_BLOCKS
  using namespace blocks;
  for (; at + kBlockBytes <= text.size(); at += kBlockBytes) {
    const Block x = load(text.data() + at);
    const Mask stops = bits(either(equal(x, '"'), equal(x, '\\')));
    if (stops != 0) return at + first_marked(stops);
  }
#endif
  while (at < text.size() && text[at] != '"' && text[at] != '\\') ++at;
  return at;
}

// Just past the string whose opening quote is before `at`.
std::size_t past_string(std::string_view text, std::size_t at) {
  for (;;) {
    at = next_quote_or_backslash(text, at);
    if (at >= text.size()) return text.size();
    if (text[at] == '"') return at + 1;
    at += 2;  // the escaped character is never the string's end
  }
}

// A number's value as 0.d1d2...dn times 10^exponent: its significant digits, without the zeros
// before the first or after the last one that is not zero (none: the number is zero).
struct Decimal {
  char digits[17];  // the first ones, enough for the numbers that need a closer look
  std::size_t count = 0;
  std::int64_t exponent = 0;
};

// 2^53 - 1, the largest integer of a run that a double holds without a gap.
constexpr std::string_view kLargestExactInteger = "9007199254740991";

bool integer_beyond_exact(const Decimal& d) {
  if (d.exponent != static_cast<std::int64_t>(kLargestExactInteger.size())) {
    return d.exponent > static_cast<std::int64_t>(kLargestExactInteger.size());
  }
  for (std::size_t i = 0; i < kLargestExactInteger.size(); ++i) {
    const char digit = i < d.count ? d.digits[i] : '0';
    if (digit != kLargestExactInteger[i]) return digit > kLargestExactInteger[i];
  }
  return false;
}

// The double nearest the number (up to 17 digits) does not write back as the number itself:
// its closest writing in as many digits differs, or a shorter one reads back to it as well
// (the shortest is what a client writes).
bool writes_back_otherwise(const Decimal& d) {
  const int digits = static_cast<int>(d.count);
  char spelled[48];
  // An integer of digits and an exponent: no decimal point, so no locale decides what it reads as.
  std::snprintf(spelled, sizeof spelled, "%.*se%lld", digits, d.digits, static_cast<long long>(d.exponent - digits));
  const double value = std::strtod(spelled, nullptr);
  if (value == 0 || !std::isfinite(value)) return true;
  char written[48];
  std::snprintf(written, sizeof written, "%.*e", digits - 1, value);  // D.DDDe+XX
  const std::string_view w(written);
  const std::size_t e = w.find('e');
  if (e == std::string_view::npos || w[0] != d.digits[0]) return true;
  for (int i = 1; i < digits; ++i) {
    if (static_cast<std::size_t>(i + 1) >= e || w[static_cast<std::size_t>(i) + 1] != d.digits[i]) return true;
  }
  if (std::strtoll(written + e + 1, nullptr, 10) + 1 != d.exponent) return true;
  if (digits == 1) return false;
  std::snprintf(written, sizeof written, "%.*e", digits - 2, value);
  return std::strtod(written, nullptr) == value;
}

// The number token at `at`, which ends up just past it.
bool number_rounds(std::string_view text, std::size_t& at) {
  if (text[at] == '-') ++at;
  const std::size_t whole_from = at;
  while (at < text.size() && is_decimal_digit(text[at])) ++at;
  const std::size_t whole_digits = at - whole_from;
  const bool goes_on = at < text.size() && (text[at] == '.' || text[at] == 'e' || text[at] == 'E');
  // Most numbers of an answer: an integer that a double holds with room to spare.
  if (!goes_on && whole_digits < kLargestExactInteger.size()) return false;
  std::size_t fraction_from = at;
  std::size_t fraction_digits = 0;
  if (at < text.size() && text[at] == '.') {
    fraction_from = ++at;
    while (at < text.size() && is_decimal_digit(text[at])) ++at;
    fraction_digits = at - fraction_from;
  }
  std::int64_t exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    // Past a million the number is zero or beyond any double either way.
    for (; at < text.size() && is_decimal_digit(text[at]); ++at) {
      if (exponent < 1'000'000) exponent = exponent * 10 + (text[at] - '0');
    }
    if (negative) exponent = -exponent;
  }

  const std::size_t all = whole_digits + fraction_digits;
  const auto digit = [&](std::size_t i) {
    return i < whole_digits ? text[whole_from + i] : text[fraction_from + i - whole_digits];
  };
  std::size_t first = 0;
  while (first < all && digit(first) == '0') ++first;
  if (first == all) return false;  // zero, which every double format holds
  std::size_t last = all - 1;
  while (digit(last) == '0') --last;

  Decimal d;
  d.count = last - first + 1;
  d.exponent = static_cast<std::int64_t>(whole_digits) - static_cast<std::int64_t>(first) + exponent;
  for (std::size_t i = 0; i < d.count && i < sizeof d.digits; ++i) d.digits[i] = digit(first + i);

  if (static_cast<std::int64_t>(d.count) <= d.exponent) return integer_beyond_exact(d);
  // Up to 15 digits a decimal and its double write each other back, wherever doubles are normal
  // (from about 2.2e-308 on); past 17 no double's shortest writing has them all.
  if (d.count <= 15 && d.exponent >= -306) return false;
  if (d.count > sizeof d.digits || d.exponent < -330) return true;
  return writes_back_otherwise(d);
}

}  // namespace

bool has_number_a_client_rounds(std::string_view json_text) {
  std::size_t at = 0;
  for (;;) {
    at = next_stop_outside_strings(json_text, at);
    if (at >= json_text.size() || json_text[at] == '\0') return false;
    if (json_text[at] == '"') {
      at = past_string(json_text, at + 1);
    } else if (number_rounds(json_text, at)) {
      return true;
    }
  }
}

}  // namespace qv::mcp
