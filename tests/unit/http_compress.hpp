/*
 * Compresses a whole text in one call, with the gzip wrapper, the zlib wrapper or none.
 */
#pragma once
// Compressed bodies for the decoding tests, made with the same library the client decodes with.
#include <zlib.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace qv::test {

enum class Wrapper { gzip, zlib, none };

inline std::string compressed(std::string_view text, Wrapper wrapper) {
  // zlib takes the wrapper from the window bits: 15 gives zlib, 16 more gives gzip, and a negative
  // value gives bare deflate.
  const int window = wrapper == Wrapper::gzip ? 15 + 16 : wrapper == Wrapper::zlib ? 15 : -15;
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, window, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound leaves enough room for a single Z_FINISH call, so any status but Z_STREAM_END is
  // an error.
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  // Thrown only after deflateEnd, so the stream's memory is released first.
  if (status != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

}  // namespace qv::test
