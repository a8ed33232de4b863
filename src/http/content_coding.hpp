#pragma once
// Compressed answers: the codings a server may apply to a body (Content-Encoding, and
// Transfer-Encoding codings other than chunked), and undoing gzip and deflate.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_buffer.hpp"

namespace qv {

enum class Coding { identity, gzip, deflate };

// The coding a name stands for (case-insensitive; "x-gzip" is gzip), or none when unsupported.
std::optional<Coding> coding_named(std::string_view name);

// The names in a comma-separated coding list, in the order they were applied, blanks trimmed,
// empty elements skipped. Case is kept, so a refusal shows the name as the server wrote it.
std::vector<std::string> coding_list(std::string_view value);

// Why a body could not be decoded: the coding's name and the decoder's words.
struct DecodeFailure {
  std::string coding;
  std::string text;
};

// Undoes one coding of `coded`. The result grows with the bytes it really holds, never with a
// size the data claims, so a small body that expands enormously costs what it expands to and no
// more, like any answer of that size. gzip accepts several members one after another; deflate
// takes the zlib wrapper or a bare stream, since servers send both. Bytes after the end of the
// data are a failure rather than dropped.
[[nodiscard]] std::optional<DecodeFailure> decode_coding(Coding coding, std::string_view coded, ByteBuffer& decoded);

}  // namespace qv
