// Who may reach the HTTP endpoint: Host, Origin and bearer token, judged as header values alone.
#include "mcp_http/access_policy.hpp"

#include <gtest/gtest.h>

namespace mcphttptest::access_policy_test {
namespace {

using namespace qv::mcp_http;

// One input string and the verdict expected for it, shared by the host, origin and loopback
// tables.
struct Case {
  const char* value;
  bool allowed;
};

TEST(AccessPolicy, HostMustNameLoopbackWithTheBoundPortOrAnAllowedEntry) {
  // The entry carries its port and is matched with it, so the same name on 9000 is refused below.
  const std::vector<std::string> extra{"host.docker.internal:8931"};
  const Case cases[] = {
      {"127.0.0.1:8931", true},
      {"localhost:8931", true},
      {"LOCALHOST:8931", true},
      {"[::1]:8931", true},
      {"host.docker.internal:8931", true},
      {"127.0.0.1:8932", false},  // another port: another server, or a rebinding page
      {"127.0.0.1", false},       // no port, and the bound one is not 80
      {"evil.example.com:8931", false},
      {"localhost.evil.example:8931", false},
      {"127.0.0.1:8931.evil", false},
      {"host.docker.internal:9000", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(host_allowed(c.value, 8931, extra), c.allowed) << c.value;
  EXPECT_TRUE(host_allowed("localhost", 80, {}));
}

TEST(AccessPolicy, OriginMustBeALoopbackPageOrAnAllowedEntry) {
  const std::vector<std::string> extra{"https://tools.example.org"};
  const Case cases[] = {
      {"http://127.0.0.1", true},
      {"http://localhost:3000", true},
      {"http://[::1]:5173", true},
      {"https://tools.example.org", true},
      {"https://localhost:3000", false},  // only the plain loopback origins are implied
      {"http://localhost.evil.example", false},
      {"http://localhost:", false},
      {"http://localhost:30a0", false},
      {"http://127.0.0.1@evil.example", false},
      {"null", false},
      {"http://evil.example.com", false},
  };
  for (const Case& c : cases) EXPECT_EQ(origin_allowed(c.value, extra), c.allowed) << c.value;
}

TEST(AccessPolicy, BearerTokenMustMatchExactly) {
  struct Bearer {
    // std::nullopt is a request with no Authorization header at all, kept apart from one whose
    // value is empty. Both are refused.
    std::optional<std::string_view> header;
    bool accepted;
  };
  // Spaces around the token are dropped, but the token itself is compared by case and whole
  // length, so one character fewer or more is refused.
  const Bearer cases[] = {
      {"Bearer s3cret", true},
      {"bearer s3cret", true},  // the scheme is case-insensitive
      {"Bearer  s3cret ", true},
      {"Bearer s3cre", false},
      {"Bearer s3cret2", false},
      {"Bearer S3CRET", false},
      {"Basic s3cret", false},
      {"Bearer", false},
      {"", false},
      {std::nullopt, false},
  };
  for (const Bearer& c : cases) {
    EXPECT_EQ(bearer_accepted(c.header, "s3cret"), c.accepted) << c.header.value_or("(none)");
  }
  // The explicit length 3 keeps the NUL in the string. A comparison that stopped at the NUL would
  // see "ab" on both sides and call them equal.
  EXPECT_FALSE(constant_time_equal(std::string("ab\0", 3), "ab"));
  // A loop bounded by the shorter side would compare nothing here and report a match.
  EXPECT_FALSE(constant_time_equal("", "a"));
}

TEST(AccessPolicy, OnlyTheMachineItselfIsLoopback) {
  const Case cases[] = {
      {"127.0.0.1", true}, {"127.1.2.3", true}, {"::1", true},       {"localhost", true},
      {"0.0.0.0", false},  {"::", false},       {"10.0.0.1", false}, {"127.evil", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_loopback_address(c.value), c.allowed) << c.value;
}

}  // namespace
}  // namespace mcphttptest::access_policy_test
