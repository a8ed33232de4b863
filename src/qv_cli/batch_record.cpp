#include "qv_cli/batch_record.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include <nlohmann/json.hpp>

#include "common/json_compact.hpp"
#include "common/json_member_text.hpp"
#include "common/json_string_pieces.hpp"
#include "common/json_string_scan.hpp"
#include "common/json_text.hpp"
#include "qv_cli/record_words.hpp"

namespace qv {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Answer bytes escaped at a time straight into the window that is written: small enough that
// what spills past a full window and moves down is little next to it.
constexpr std::size_t kEscapeStep = 4 * 1024;
constexpr std::size_t kLongestEscape = 6;  // \u00xx

// Writes a text record whose answer is known to be valid UTF-8: the answer is escaped into the
// window that goes out, never through a piece of its own, in writes of one slice each as
// write_record's other way makes them, or of the whole room of a pipe made wider than that
// (`pipe_room`: fewer turns of writer and reader, while a write still never fills it twice).
bool write_valid_text_record(const BatchRecord& record, const OutputSink& sink, std::size_t pipe_room) {
  const std::size_t slice = std::max(kJsonStringSlice, pipe_room);
  std::unique_ptr<char[]> window(new char[slice + kEscapeStep * kLongestEscape]);
  std::size_t used = 0;
  const auto write_full_slices = [&] {
    std::size_t at = 0;
    for (; used - at >= slice; at += slice) {
      if (!write_all(sink.out, std::string_view(window.get() + at, slice), sink.stall_limit)) return false;
    }
    std::memmove(window.get(), window.get() + at, used - at);
    used -= at;
    return true;
  };
  const auto add = [&](std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t taken = std::min(bytes.size(), slice - used);
      std::memcpy(window.get() + used, bytes.data(), taken);
      used += taken;
      bytes.remove_prefix(taken);
      if (!write_full_slices()) return false;
    }
    return true;
  };
  if (!add(record.head) || !add("\"")) return false;
  for (std::string_view rest = record.answer.view(); !rest.empty();) {
    const std::string_view step = rest.substr(0, std::min(rest.size(), kEscapeStep));
    used += escape_json_string_bytes(window.get() + used, step);
    rest.remove_prefix(step.size());
    if (!write_full_slices()) return false;
  }
  if (!add("\"") || !add(record.tail)) return false;
  return used == 0 || write_all(sink.out, std::string_view(window.get(), used), sink.stall_limit);
}

std::string record_head(std::uint64_t line, const std::optional<std::string>& id, int exit_status) {
  std::string head = "{\"line\":" + std::to_string(line);
  if (id) head += ",\"id\":" + *id;
  head += ",\"exit\":" + std::to_string(exit_status);
  return head;
}

}  // namespace

bool compact_json_in_place(ByteBuffer& text) {
  std::string_view view = text.view();
  // A leading byte-order mark is no part of the value: it is dropped, not copied into the record.
  const std::size_t mark = view.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  view.remove_prefix(mark);
  std::size_t first_blank = 0;
  if (!is_one_json_value(view, first_blank)) return false;
  // Valid JSON: blanks outside strings lie only between tokens, and strings hold no raw
  // control characters, so what is left is one line. The bytes before the first blank (the
  // whole value, for an answer already compact) only move down past the mark.
  char* data = text.data();
  if (mark > 0) std::memmove(data, data + mark, first_blank);
  const std::size_t rest = view.size() - first_blank;
  text.truncate(first_blank + squeeze_blanks_between_tokens(data + first_blank, data + mark + first_blank, rest));
  return true;
}

BatchRecord outcome_record(std::uint64_t line, const std::optional<std::string>& id, Outcome outcome) {
  BatchRecord record;
  record.head = record_head(line, id, outcome.exit_status);
  if (Outcome::Answer* answer = outcome.as<Outcome::Answer>()) {
    record.head += ",\"status\":" + std::to_string(answer->status) + ",\"answer\":";
    record.answer_is_text = !compact_json_in_place(answer->body);
    record.answer = std::move(answer->body);
  } else if (Outcome::Text* text = outcome.as<Outcome::Text>()) {
    record.head += ",\"output\":";
    record.answer_is_text = true;
    record.answer = std::move(text->bytes);
  } else if (const Outcome::Usage* usage = outcome.as<Outcome::Usage>()) {
    // Bare help on standard error has no message of its own: the text is what there is.
    const Display& display = usage->display;
    record.head += ",\"error\":" + json_string(display.message.empty() ? display.text : display.message);
  } else {
    record.head += ",\"error\":" + json_string(record_words(*outcome.failure()));
  }
  record.tail = "}\n";
  return record;
}

BatchRecord error_record(std::uint64_t line, const std::optional<std::string>& id, int exit_status,
                         std::string_view message) {
  BatchRecord record;
  record.head = record_head(line, id, exit_status) + ",\"error\":" + json_string(message);
  record.tail = "}\n";
  return record;
}

bool put_record(const BatchRecord& record, const std::function<bool(std::string_view)>& put) {
  if (!put(record.head)) return false;
  if (record.answer_is_text) {
    const bool put_whole = record.answer.known_valid_utf8() ? put_valid_utf8_json_string(record.answer.view(), put)
                                                            : put_json_string(record.answer.view(), put);
    if (!put_whole) return false;
  } else if (!record.answer.empty() && !put(record.answer.view())) {
    return false;
  }
  return put(record.tail);
}

bool write_record(const BatchRecord& record, const OutputSink& sink) {
  const std::size_t pipe_room = widen_output_pipe(sink, record.answer.size());
  if (!record.answer_is_text) {
    return write_all(sink.out, {record.head, record.answer.view(), record.tail}, sink.stall_limit);
  }
  if (record.answer.known_valid_utf8()) return write_valid_text_record(record, sink, pipe_room);
  // Escaped pieces go out in writes of one slice each, the whole room of a pipe: a larger write
  // fills the pipe twice, and its reader then waits on the second fill while this side escapes
  // the next slice (measured: a batch of 4 MiB answers into a pipe, a third slower). A short
  // record is still one write.
  std::string pending;
  const auto flush = [&] {
    const bool written = write_all(sink.out, pending, sink.stall_limit);
    pending.clear();
    return written;
  };
  const bool written = put_record(record, [&](std::string_view piece) {
    while (!piece.empty()) {
      if (pending.empty() && piece.size() >= kJsonStringSlice) {
        if (!write_all(sink.out, piece.substr(0, kJsonStringSlice), sink.stall_limit)) return false;
        piece.remove_prefix(kJsonStringSlice);
        continue;
      }
      const std::size_t taken = std::min(piece.size(), kJsonStringSlice - pending.size());
      pending.append(piece.substr(0, taken));
      piece.remove_prefix(taken);
      if (pending.size() == kJsonStringSlice && !flush()) return false;
    }
    return true;
  });
  return written && (pending.empty() || flush());
}

}  // namespace qv
