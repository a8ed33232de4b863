// A body as --dry-run shows it: the values of secret members hidden, every other byte as written.
#include "commands/secret_members.hpp"

#include <gtest/gtest.h>

#include <string>

#include "commands/command_tree.hpp"
#include "common/byte_buffer.hpp"

namespace qv::secret_members_test {
namespace {

TEST(SecretMembers, HidesTheValuesOfSecretMembersOnly) {
  const struct {
    std::string body;
    std::string shown;
  } cases[] = {
      {R"({"apiId":"id","apiKey":"sk-1"})", R"({"apiId":"id","apiKey":"<redacted>"})"},
      // Any kind of value, at any depth, in arrays too.
      {R"({"a":[{"apiKey":{"x":["}"]}},{"apiKey":[1,"]",{}]}],"b":{"apiKey":12.5e3}})",
       R"({"a":[{"apiKey":"<redacted>"},{"apiKey":"<redacted>"}],"b":{"apiKey":"<redacted>"}})"},
      {R"([{"apiKey":null},{"apiKey":true}])", R"([{"apiKey":"<redacted>"},{"apiKey":"<redacted>"}])"},
      // A name written with escapes is the same name; a value or text that only looks like one is not.
      {R"({"api\u004bey":"k"})", R"({"api\u004bey":"<redacted>"})"},
      {R"({"note":"apiKey","x":"\"apiKey\":\"v\\","apiKeys":"k"})",
       R"({"note":"apiKey","x":"\"apiKey\":\"v\\","apiKeys":"k"})"},
      // Blanks and numbers stay exactly as written: what is shown is what is sent.
      {"{ \"apiKey\" : \"k\" ,\n \"n\": 12345678901234567890123, \"f\": 1.50 }",
       "{ \"apiKey\" : \"<redacted>\" ,\n \"n\": 12345678901234567890123, \"f\": 1.50 }"},
      // Every member of that name, a repeated one too.
      {R"({"apiKey":"a","apiKey":"b"})", R"({"apiKey":"<redacted>","apiKey":"<redacted>"})"},
      // Text that is not one JSON value is shown as it is.
      {R"({"apiKey":"k")", R"({"apiKey":"k")"},
      {R"({"apiKey":"k"}])", R"({"apiKey":"k"}])"},
      {R"({"apiKey":"k"} {"apiKey":"k"})", R"({"apiKey":"k"} {"apiKey":"k"})"},
      {R"({"apiKey":"k)", R"({"apiKey":"k)"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(redact_secret_members(c.body), c.shown);
    ByteBuffer out(std::string_view("HEAD\r\n\r\n"));
    append_redacted_body(out, std::string(c.body));
    EXPECT_EQ(out.view(), "HEAD\r\n\r\n" + c.shown);
  }
}

// A body of several copy slices, secrets between long runs: every byte shown is the body's own,
// none read after its pages were handed back.
TEST(SecretMembers, ShowsALargeBodyWholeAroundItsSecrets) {
  const std::string run(700'000, 'r');
  const std::string body = R"({"a":")" + run + R"(","apiKey":"k1","b":[")" + run + R"(",{"password":")" + run +
                           R"("}],"c":")" + run + R"("})";
  const std::string shown = R"({"a":")" + run + R"(","apiKey":"<redacted>","b":[")" + run +
                            R"(",{"password":"<redacted>"}],"c":")" + run + R"("})";
  ByteBuffer out;
  append_redacted_body(out, std::string(body));
  EXPECT_TRUE(out.view() == shown) << out.size() << " bytes against " << shown.size();
}

}  // namespace
}  // namespace qv::secret_members_test
