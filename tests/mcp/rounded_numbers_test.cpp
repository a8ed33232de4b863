// Which numbers of an answer a client reading them as doubles would not keep: integers at and
// past 2^53 either way however written, digits a double does not write back, and only numbers,
// wherever they nest, never the digits of a string.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "mcp/rounded_numbers.hpp"

namespace mcptest::rounded_numbers_test {
namespace {

struct Case {
  std::string_view text;
  bool rounds;
};

TEST(RoundedNumbers, EachNumberAtTheEdges) {
  const std::vector<Case> cases = {
      // Integers around 2^53, either sign.
      {"9007199254740991", false},
      {"9007199254740992", true},
      {"9007199254740993", true},
      {"-9007199254740991", false},
      {"-9007199254740992", true},
      {"900719925474099", false},
      {"12345678901234567890", true},
      {"18446744073709551616", true},
      {"123456789012345678901234567890", true},
      {"0", false},
      {"-0", false},
      // The same values written with a point or an exponent.
      {"9.007199254740991e15", false},
      {"9.007199254740991E+15", false},
      {"9007199254740991.000", false},
      {"9007199254740992.0", true},
      {"1e15", false},
      {"1E16", true},
      {"2.5e20", true},
      {"1e300", true},
      {"1.868548141708648448e18", true},
      // Fractions: kept while the double writes back as the number.
      {"1.5", false},
      {"0.1", false},
      {"-0.0", false},
      {"0e999", false},
      {"1.50000000000000000000", false},
      {"123456789012345.6", false},
      {"0.30000000000000004", false},
      {"1.0000000000000002", false},
      {"0.0000000000000000000000000000001", false},
      {"1234567890123456.7", true},
      {"0.30000000000000005", true},
      {"0.10000000000000001", true},
      {"1.0000000000000001", true},
      {"9007199254740993.5", true},
      {"0.100000000000000000000000000001", true},
      // The ends of the range.
      {"2.2250738585072014e-308", false},
      {"5e-324", false},
      {"3e-324", true},
      {"1.2345e-320", true},
      {"1e-400", true},
      {"1e400", true},
      {"-1e400", true},
  };
  for (const Case& c : cases) {
    const std::string number(c.text);
    EXPECT_EQ(qv::mcp::has_number_a_client_rounds(number), c.rounds) << number;
    EXPECT_EQ(qv::mcp::has_number_a_client_rounds(R"({"n":[1,)" + number + "]}"), c.rounds) << number;
    // Past the first blocks, after a long string and among blanks.
    const std::string later = R"({"name": "a string well past a block of bytes, \"quoted\" too",)"
                              "\n  \"n\" : " +
                              number + " \n}";
    EXPECT_EQ(qv::mcp::has_number_a_client_rounds(later), c.rounds) << later;
  }
}

TEST(RoundedNumbers, OnlyNumbersCountWhereverTheyNest) {
  const std::vector<Case> cases = {
      {R"({"code":0,"data":{"id":1868548141708648448}})", true},
      {R"({"code":0,"data":{"id":"1868548141708648448"}})", false},
      {R"({"1868548141708648448":1})", false},
      {R"({"s":"an escaped \" then 1868548141708648448"})", false},
      {R"({"s":"a backslash at the end \\","n":1868548141708648448})", true},
      {R"({"s":"\u0022 9007199254740993"})", false},
      {R"({"a":[{"b":[1,2.5,true,null,{"c":-9007199254740992}]}]})", true},
      {R"({"a":[{"b":[1,2.5,true,null,{"c":-9007199254740991}]}]})", false},
      {R"({"list":[{"id":"1868548141708648448","size":1048576,"ratio":0.75}]})", false},
      {"{\"name\":\"\xE6\x97\xA5\xE6\x9C\xAC 9007199254740993\",\"n\":1}", false},
      {"9007199254740993", true},
      {"", false},
      // The value ends where the library's reader stops, at a NUL byte.
      {std::string_view("{\"n\":1}\0 9007199254740993", 25), false},
      {std::string_view("{\"n\":9007199254740993}\0", 23), true},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::mcp::has_number_a_client_rounds(c.text), c.rounds) << c.text;
}

}  // namespace
}  // namespace mcptest::rounded_numbers_test
