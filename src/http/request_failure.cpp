/*
 * Turns the enum values a failed exchange is described with into what is reported: a wire fault
 * becomes a category, code and text, and a phase becomes a display name or a default failure kind.
 * Fault lookup goes by position in a constant table, whose order is checked at compile time. The
 * functions keep no state, so they can be called in any order.
 */
#include "http/request_failure.hpp"

#include <array>
#include <cerrno>

namespace qv {
namespace {

// In the order of WireFault.
struct WireFaultText {
  WireFault fault;
  // Not the enum's value: header_limit is 2 in WireFault but reports code 8.
  int code;
  std::string_view text;
};
constexpr std::string_view kWireFaultCategory = "beast.http";
constexpr std::array<WireFaultText, 13> kWireFaultTexts{{
    {WireFault::end_of_stream, 1, "end of stream"},
    {WireFault::partial_message, 2, "partial message"},
    {WireFault::header_limit, 8, "header limit exceeded"},
    {WireFault::bad_line_ending, 11, "bad line ending"},
    {WireFault::bad_version, 14, "bad version"},
    {WireFault::bad_status, 15, "bad status"},
    {WireFault::bad_reason, 16, "bad reason"},
    {WireFault::bad_field, 17, "bad field"},
    {WireFault::bad_value, 18, "bad value"},
    {WireFault::bad_content_length, 19, "bad Content-Length"},
    {WireFault::bad_transfer_encoding, 20, "bad Transfer-Encoding"},
    {WireFault::bad_chunk, 21, "bad chunk"},
    {WireFault::bad_chunk_extension, 22, "bad chunk extension"},
}};

// A row left out also fails this: the array's last element would be value-initialised to fault 0,
// which does not match its index.
constexpr bool in_enum_order() {
  for (std::size_t i = 0; i < kWireFaultTexts.size(); ++i) {
    if (static_cast<std::size_t>(kWireFaultTexts[i].fault) != i) return false;
  }
  return true;
}
static_assert(in_enum_order(), "kWireFaultTexts is indexed by WireFault");

}  // namespace

cause::ProtocolError protocol_error(WireFault fault) {
  // A fault added to the enum without a row here makes at() throw std::out_of_range instead of
  // reading past the table.
  const WireFaultText& entry = kWireFaultTexts.at(static_cast<std::size_t>(fault));
  return cause::ProtocolError{std::string(kWireFaultCategory), entry.code, std::string(entry.text)};
}

std::string_view phase_name(Phase phase) {
  switch (phase) {
    case Phase::connect: return "connect";
    case Phase::write: return "write";
    case Phase::read_head: return "read of the head";
    case Phase::read_body: return "read of the body";
  }
  return "connect";
}

// Never gives timeout or protocol; the sender picks those itself before falling back to this.
FailureKind kind_of(Phase phase) {
  switch (phase) {
    case Phase::connect: return FailureKind::connect;
    case Phase::write: return FailureKind::write;
    case Phase::read_head: return FailureKind::read_head;
    case Phase::read_body: return FailureKind::read_body;
  }
  return FailureKind::internal;
}

bool RequestFailure::refused() const {
  // Null when the cause is another alternative, such as the Deadline of a connect that timed out,
  // so that counts as not refused.
  const auto* os = std::get_if<cause::OsError>(&cause);
  return kind == FailureKind::connect && os != nullptr && os->code == ECONNREFUSED;
}

}  // namespace qv
