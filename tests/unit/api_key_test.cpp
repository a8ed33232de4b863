// Where the bearer key comes from: the flag (even empty), else QV_API_KEY when it is UTF-8.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/api_key.hpp"

namespace qv::api_key_test {
namespace {

TEST(ApiKey, FlagThenVariableThenNone) {
  struct Case {
    std::optional<std::string> flag;
    std::optional<std::string_view> env;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"k1", "k2", "k1"},
      {"", "k2", ""},  // an empty flag still wins; it later means "no header"
      {std::nullopt, "k2", "k2"},
      {std::nullopt, "", ""},
      {std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, "k\xff", std::nullopt},  // not UTF-8: as if unset
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_api_key(c.flag, c.env), c.expected);
}

}  // namespace
}  // namespace qv::api_key_test
