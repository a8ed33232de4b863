// How an answer is printed: the body unchanged plus one line feed, exit 0 whatever the status.
#include <gtest/gtest.h>

#include <optional>

#include "support/checks.hpp"
#include "support/echo.hpp"
#include "support/process.hpp"
#include "support/standin.hpp"

namespace qvtest::response_output_test {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(ResponseOutput, EchoIsPrintedWithOneLineFeedWhateverTheFraming) {
  for (std::vector<std::string> flags : std::vector<std::vector<std::string>>{{}, {"--chunked"}, {"--until-close"}}) {
    SCOPED_TRACE(flags.empty() ? "Content-Length" : flags.front());
    Standin standin(flags);
    auto r = run_cli({"--port", standin.port_text(), "status"});
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(r.err, "");
    // Guards the next line: with fewer than two bytes, size() - 2 would wrap and substr would
    // throw.
    ASSERT_GE(r.out.size(), 2u);
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "}\n");
    auto echo = parse_echo(r.out);
    ASSERT_TRUE(echo) << r.out;
    EXPECT_EQ(echo->path, "/status");
  }
}

TEST(ResponseOutput, BodyBytesAndStatuses) {
  const std::string long_text(300, 'z');
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    // Includes the added line feed, so an empty body expects "\n" and "ok\n" expects "ok\n\n".
    std::string expected_stdout;
  };
  // A cut-off sequence that began validly becomes one replacement: E2 82 before 'x' gives one.
  // Where the second byte cannot follow the first, each byte is replaced: ED A0 80 gives three, F4
  // 90 80 80 four. The stray-byte literal is split because "\xFFb" would read 'b' as another hex
  // digit.
  const std::vector<Case> cases = {
      {"body ending in a line feed gets a second", {"--body-hex", hex("ok\n")}, "ok\n\n"},
      {"404 with a body",
       {"--status", "404", "--body-hex", hex(R"({"error":"not found"})")},
       "{\"error\":\"not found\"}\n"},
      {"500 with a body", {"--status", "500", "--body-hex", hex(R"({"code":500})")}, "{\"code\":500}\n"},
      {"empty body", {"--body-hex", ""}, "\n"},
      {"empty body with 404", {"--status", "404", "--body-hex", ""}, "\n"},
      {"valid multi-byte text unchanged",
       {"--body-hex", hex("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80")},
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\n"},
      {"stray byte",
       {"--body-hex", hex("a\xFF"
                          "b")},
       "a" + kFffd + "b\n"},
      {"truncated sequence is one replacement", {"--body-hex", hex("\xE2\x82x")}, kFffd + "x\n"},
      {"truncated four-byte sequence at the end", {"--body-hex", hex("\xF0\x9F\x98")}, kFffd + "\n"},
      {"surrogate is three replacements", {"--body-hex", hex("\xED\xA0\x80")}, kFffd + kFffd + kFffd + "\n"},
      {"overlong is two replacements", {"--body-hex", hex("\xC0\xAF")}, kFffd + kFffd + "\n"},
      {"above U+10FFFF", {"--body-hex", hex("\xF4\x90\x80\x80")}, kFffd + kFffd + kFffd + kFffd + "\n"},
      {"chunked body", {"--chunked", "--body-hex", hex(long_text)}, long_text + "\n"},
      {"chunked invalid UTF-8 split across chunks",
       {"--chunked", "--body-hex", hex(std::string(15, 'a') + "\xC3\xA9\xFF")},
       std::string(15, 'a') + "\xC3\xA9" + kFffd + "\n"},
      {"body ends at close", {"--until-close", "--body-hex", hex(long_text)}, long_text + "\n"},
      {"body ends at close, 500", {"--until-close", "--status", "500", "--body-hex", hex("down")}, "down\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Standin standin(c.flags);
    auto r = run_cli({"--port", standin.port_text(), "status"});
    // Holds for 404 and 500 as well, since the command is run without --fail.
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(r.out, c.expected_stdout);
    EXPECT_EQ(r.err, "");
  }
}

// The stand-in's sized answer, whole and byte for byte the same whatever the framing.
TEST(ResponseOutput, LargeAnswerArrivesWholeInEveryFraming) {
  // 3,145,733 bytes: not a multiple of the 1000-byte chunk size, so the chunked run has a
  // remainder of 733.
  const std::size_t size = 3 * 1024 * 1024 + 5;
  std::optional<std::string> first;
  for (std::vector<std::string> framing :
       std::vector<std::vector<std::string>>{{}, {"--chunked", "--chunk-size", "1000"}, {"--until-close"}}) {
    SCOPED_TRACE(framing.empty() ? "Content-Length" : framing.front());
    // Added after the trace label is chosen, which relies on an empty list meaning Content-Length.
    framing.insert(framing.end(), {"--body-size", std::to_string(size)});
    Standin standin(framing);
    auto r = run_cli({"--port", standin.port_text(), "env", "list"});
    ASSERT_EQ(r.exit_code, 0) << r.describe().substr(0, 500);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.out.size(), size + 1);
    EXPECT_EQ(r.out.substr(0, 14), "{\"id\":00000000");
    EXPECT_EQ(r.out.back(), '\n');
    // The first framing's output becomes the reference for the later ones.
    if (!first) first = r.out;
    // Compared as a bool so that a mismatch does not print two strings of several megabytes.
    EXPECT_TRUE(r.out == *first);
  }
}

}  // namespace
}  // namespace qvtest::response_output_test
