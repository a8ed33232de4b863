#pragma once
// The record a batch writes for one item: one compact JSON object on one line,
//   {"line":N,"id":...,"exit":E,"status":S,"answer":A}  when an answer arrived,
//   {"line":N,"id":...,"exit":E,"output":"..."}         for help, version or a shown request,
//   {"line":N,"id":...,"exit":E,"error":"..."}          otherwise;
// "id" only when the item gave one. An answer that is exactly one JSON value is the value itself,
// its text kept byte for byte but for the blanks between tokens and a leading byte-order mark;
// any other answer is a JSON string, so a record is always one valid JSON line.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/byte_buffer.hpp"
#include "engine/outcome.hpp"
#include "qv_cli/report.hpp"

namespace qv {

// Written in three pieces, so a large answer goes out from where it was read, never copied.
struct BatchRecord {
  std::string head;
  ByteBuffer answer;
  // The answer goes out as a JSON string, escaped a slice at a time as it is written, so a large
  // one is never held twice.
  bool answer_is_text = false;
  std::string tail;  // ends with the line feed
};

// The record of an operation's outcome; the message is the one a one-shot run prints, without
// the hint to --help a usage error carries.
BatchRecord outcome_record(std::uint64_t line, const std::optional<std::string>& id, Outcome outcome);

// The record of an item that never became an operation (a line that is no item, say).
BatchRecord error_record(std::uint64_t line, const std::optional<std::string>& id, int exit_status,
                         std::string_view message);

// Hands `put` the record's bytes in order; false as soon as `put` returns false.
bool put_record(const BatchRecord& record, const std::function<bool(std::string_view)>& put);

// Writes a record whole; false (errno set) when the output failed. A record that fits in one
// slice goes out in one write.
bool write_record(const BatchRecord& record, const OutputSink& sink);

// Whether the bytes are one JSON value (blanks around it and a leading byte-order mark allowed;
// a NUL byte anywhere is not). When they are, removes the mark and the blanks between its tokens
// in place, so the value fits on one line, and keeps the rest as is.
bool compact_json_in_place(ByteBuffer& text);

}  // namespace qv
