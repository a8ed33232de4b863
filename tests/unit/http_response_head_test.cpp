/*
 * Pins down how an HTTP response head is found and read. One test checks where the head ends in a
 * byte buffer; the others hand complete heads to the parser, which returns a variant holding
 * either a parsed head or a fault. The accepting and refusing tests are tables whose rows run
 * through one loop, so a new case is normally just a new row. Tests share no state, and each
 * checks which alternative the variant holds before reading it.
 */
#include "http/response_head.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

namespace qv::http_response_head_test {
namespace {

TEST(ResponseHeadEnd, IsTheFirstBlankLineWithEitherLineEnd) {
  const struct {
    std::string bytes;
    // Offset just past the blank line, where the body starts, or npos while the blank line is
    // incomplete. The status line here is 15 bytes, so two CRLFs give 15 + 4 = 19 and two bare LFs
    // give 17.
    std::size_t end;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\nbody", 19},
      {"HTTP/1.1 200 OK\n\nbody", 17},
      {"HTTP/1.1 200 OK\r\n\nbody", 18},
      {"HTTP/1.1 200 OK\nA: b\r\n\r\n", 24},
      {"HTTP/1.1 200 OK\r\nA: b\r\n", std::string::npos},
      {"HTTP/1.1 200 OK\r\n\r", std::string::npos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(find_head_end(c.bytes), c.end);
  }
  // A blank line split across two looks is still found.
  const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
  // The second argument is where the search resumes. Here it is 18, the final LF, while the LF
  // ending the status line is at 16, so the search has to look back before its start to recognise
  // the blank line.
  EXPECT_EQ(find_head_end(head, head.size() - 1), head.size());
  EXPECT_EQ(find_head_end(head, head.size() - 3), head.size());
}

TEST(ResponseHead, AcceptsWhatTheGrammarLetsARecipientAccept) {
  const std::string long_value(100 * 1024, 'v');
  const struct {
    const char* name;
    std::string head;
    // Major and minor digits read as one number: HTTP/1.1 is 11 and HTTP/1.0 is 10.
    unsigned version;
    unsigned status;
    std::string reason;
    // Counts fields, not values or physical lines: "5, 5" is one field, and a folded continuation
    // belongs to the field above it.
    std::size_t fields;
    // Empty means no length was declared, which differs from a declared length of 0. Repeated
    // lengths are accepted when they all agree, and give that one value.
    std::optional<std::uint64_t> length;
    bool chunked;
  } cases[] = {
      {"plain", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", 11, 200, "OK", 1, 2, false},
      {"bare LF line ends", "HTTP/1.1 404 Not Found\nContent-Length: 3\n\n", 11, 404, "Not Found", 1, 3, false},
      {"mixed line ends", "HTTP/1.0 200 OK\nA: 1\r\nB: 2\n\r\n", 10, 200, "OK", 2, std::nullopt, false},
      {"no reason, no blank", "HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n", 11, 200, "", 1, 0, false},
      {"no reason after the blank", "HTTP/1.1 204 \r\n\r\n", 11, 204, "", 0, std::nullopt, false},
      {"reason with blanks and high bytes", "HTTP/1.1 500 Server \xC3\xA9rror\t!\r\n\r\n", 11, 500,
       "Server \xC3\xA9rror\t!", 0, std::nullopt, false},
      {"chunked in any case", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, CHUNKED\r\n\r\n", 11, 200, "OK", 1,
       std::nullopt, true},
      {"the same length twice", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length: 5, 5\r\n\r\n", 11, 200, "OK",
       2, 5, false},
      {"a field value of 100 KiB", "HTTP/1.1 200 OK\r\nX-Big: " + long_value + "\r\nContent-Length: 1\r\n\r\n", 11, 200,
       "OK", 2, 1, false},
      {"folded value", "HTTP/1.1 200 OK\r\nX-A: one\r\n  two\r\nContent-Length: 1\r\n\r\n", 11, 200, "OK", 2, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_response_head(c.head);
    // The streamed std::get<WireFault> is evaluated only when the assertion fails, so it does not
    // throw for a head that parsed.
    ASSERT_TRUE(std::holds_alternative<ResponseHead>(parsed)) << static_cast<int>(std::get<WireFault>(parsed));
    const ResponseHead& head = std::get<ResponseHead>(parsed);
    EXPECT_EQ(head.version, c.version);
    EXPECT_EQ(head.status, c.status);
    EXPECT_EQ(head.reason, c.reason);
    EXPECT_EQ(head.fields.size(), c.fields);
    EXPECT_EQ(head.content_length, c.length);
    EXPECT_EQ(head.chunked, c.chunked);
  }
  // The line break of a fold and the blanks around it become one space, and trailing blanks are
  // dropped. A field with nothing after the colon is kept with an empty value.
  const auto folded = parse_response_head("HTTP/1.1 200 OK\r\nX-A: one\r\n \t two \r\nX-B:\r\n\r\n");
  ASSERT_TRUE(std::holds_alternative<ResponseHead>(folded));
  EXPECT_EQ(std::get<ResponseHead>(folded).fields[0].value, "one two");
  EXPECT_EQ(std::get<ResponseHead>(folded).fields[1].value, "");
}

// Content codings come before transfer codings wherever their fields stand: "br" arrives last on
// the wire yet takes index 1, ahead of "gzip". The final "chunked" is not listed and shows only as
// the flag.
TEST(ResponseHead, ListsTheCodingsInTheOrderApplied) {
  const auto parsed = parse_response_head(
      "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nTransfer-Encoding: gzip, chunked\r\n"
      "Content-Encoding: br\r\n\r\n");
  ASSERT_TRUE(std::holds_alternative<ResponseHead>(parsed));
  const ResponseHead& head = std::get<ResponseHead>(parsed);
  // Must stop the test on a mismatch, since the lines below index up to 2.
  ASSERT_EQ(head.codings.size(), 3u);
  EXPECT_EQ(head.codings[0].name, "deflate");
  EXPECT_EQ(head.codings[1].name, "br");
  EXPECT_EQ(head.codings[1].field, "Content-Encoding");
  EXPECT_EQ(head.codings[2].name, "gzip");
  EXPECT_EQ(head.codings[2].field, "Transfer-Encoding");
  EXPECT_TRUE(head.chunked);
}

TEST(ResponseHead, RefusesWhatIsMalformedOrAmbiguous) {
  const struct {
    const char* name;
    // A std::string so that a row can hold a NUL; that row passes its length of 20 explicitly,
    // because a plain literal would be cut at the NUL.
    std::string head;
    // Depends on field order when length and chunked clash: the later field is blamed, so length
    // first gives bad_transfer_encoding and chunked first gives bad_content_length. The overlong
    // length in the table is 2^64, one more than 64 bits can hold.
    WireFault fault;
  } cases[] = {
      {"not http", "garbage\r\n\r\n", WireFault::bad_version},
      {"no version digits", "HTTP/1 200 OK\r\n\r\n", WireFault::bad_version},
      {"no blank after the version", "HTTP/1.1200 OK\r\n\r\n", WireFault::bad_version},
      {"two-digit status", "HTTP/1.1 20 OK\r\n\r\n", WireFault::bad_status},
      {"four-digit status", "HTTP/1.1 2000 OK\r\n\r\n", WireFault::bad_status},
      {"control byte in the reason", std::string("HTTP/1.1 200 O\0K\r\n\r\n", 20), WireFault::bad_reason},
      {"bare CR", "HTTP/1.1 200 OK\r\nA: b\rc\r\n\r\n", WireFault::bad_line_ending},
      {"blank before the colon", "HTTP/1.1 200 OK\r\nContent-Length : 2\r\n\r\n", WireFault::bad_field},
      {"no colon", "HTTP/1.1 200 OK\r\nContent-Length 2\r\n\r\n", WireFault::bad_field},
      {"fold before any field", "HTTP/1.1 200 OK\r\n folded\r\n\r\n", WireFault::bad_field},
      {"control byte in a value", "HTTP/1.1 200 OK\r\nA: b\x01\r\n\r\n", WireFault::bad_value},
      {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: 2x\r\n\r\n", WireFault::bad_content_length},
      {"length past 64 bits", "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551616\r\n\r\n",
       WireFault::bad_content_length},
      {"two different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n",
       WireFault::bad_content_length},
      {"two lengths in one field", "HTTP/1.1 200 OK\r\nContent-Length: 2, 3\r\n\r\n", WireFault::bad_content_length},
      {"length then chunked", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n",
       WireFault::bad_transfer_encoding},
      {"chunked then length", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n",
       WireFault::bad_content_length},
      {"length beside another transfer coding",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 2\r\n\r\n", WireFault::bad_content_length},
      {"chunked twice", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n",
       WireFault::bad_transfer_encoding},
      {"chunked not last", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n",
       WireFault::bad_transfer_encoding},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_response_head(c.head);
    // Ends the test if a head was accepted, because std::get on the next line would throw.
    ASSERT_TRUE(std::holds_alternative<WireFault>(parsed));
    EXPECT_EQ(std::get<WireFault>(parsed), c.fault);
  }
}

}  // namespace
}  // namespace qv::http_response_head_test
