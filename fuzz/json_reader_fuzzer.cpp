// The window-at-a-time JSON reader, whose value stands in for the library's on every text it
// takes, and the writer that uses a value up. Input: one byte choosing the size of the windows,
// then the text.
// Invariants: a text the reader takes, the library takes too, with the same value; a text the
// library takes (free of NUL bytes, valid UTF-8) the reader takes as well, so no file body falls
// back to the costly path; the consuming writer writes what the compact writer writes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_reader.hpp"
#include "common/json_text.hpp"
#include "common/utf8.hpp"
#include "fuzz/fuzz_support.hpp"

using qv::Json;
using qvfuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t window = data[0] < 0xF0 ? data[0] % 16 + 1 : std::size_t{1} << 16;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size(); at += window) pieces.push_back(text.substr(at, window));

  qv::PiecesSource source(pieces);
  std::optional<Json> read = qv::read_json(source);
  const Json library = Json::parse(text.begin(), text.end(), nullptr, false);
  const bool library_takes = !library.is_discarded() && text.find('\0') == std::string::npos;
  if (read) {
    require(library_takes, "the reader takes a text the library refuses", text);
    require(read->type() == library.type(), "the reader gives another kind of value", text);
    const std::string expected = qv::write_json(library);
    require(qv::write_json(*read) == expected, "the reader gives another value", text);
    require(qv::write_json_consuming(std::move(*read)) == expected, "the consuming writer writes another text", text);
  } else {
    require(!library_takes || !qv::is_valid_utf8(text), "the reader leaves a good text to the library", text);
  }
  return 0;
}
