#pragma once
// A JSON reader for large texts: it takes its bytes a window at a time, so the text need not be
// held whole, and it gives each string exactly the room it needs, so a long string is held once.
// It only ever accepts: any text it does not take (a syntax error, a NUL byte, bytes that are not
// UTF-8, a number out of range) is left to the library's reader, whose messages the errors keep.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_text.hpp"

namespace qv {

// Where the reader's bytes come from.
class JsonSource {
 public:
  virtual ~JsonSource() = default;
  // The bytes from `offset` on, at least one unless the text ends there (or cannot be read:
  // the source keeps why); the view lasts until the next call.
  virtual std::string_view at(std::uint64_t offset) = 0;
};

// A text held in pieces, in order (one piece: a text held whole). The pieces must outlive it.
class PiecesSource final : public JsonSource {
 public:
  explicit PiecesSource(const std::vector<std::string>& pieces);
  std::string_view at(std::uint64_t offset) override;

 private:
  const std::vector<std::string>& pieces_;
  std::vector<std::uint64_t> starts_;  // where each piece starts in the text
};

// The one JSON value of the text, as the library's reader would give it (a repeated key: the last
// one wins; a leading byte-order mark is skipped), or nothing when the text is not taken.
// The text ends where the source gives no more bytes. Throws only std::bad_alloc.
std::optional<Json> read_json(JsonSource& source);

}  // namespace qv
