#pragma once
// An answer's body as it arrives: held once, its room following the bytes that really come, and
// checked for UTF-8 piece by piece while each piece is still in the cache.
//
// A chunked body is read into the same room: the raw bytes, framing and all, are kept after the
// decoded body, and the decoder moves each chunk's data down to the body's end. The data thus
// travels only within memory a read has just filled, never through a second buffer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/byte_buffer.hpp"

namespace qv {

class ArrivingBody {
 public:
  // What a declared length alone may make us reserve. Past it, room grows to at most
  // kGrowthFactor times what has really arrived, and never past the declared length: a head that
  // claims gigabytes costs nothing until they come.
  static constexpr std::size_t kReserveCapBytes = 2 * 1024 * 1024;
  static constexpr std::size_t kGrowthFactor = 4;

  // The length the head declared, when it declared one.
  void expect(std::optional<std::uint64_t> declared);

  // Free room after everything held, at least `wanted` bytes of it.
  std::span<char> room_for(std::size_t wanted);
  // A read wrote `count` body bytes into the room.
  void commit(std::size_t count);
  // Body bytes from elsewhere, or decoded from this body's own raw bytes (which they may overlap).
  void append(const char* bytes, std::size_t count);

  // Raw (still framed) bytes: added from a read buffer or read into the room, then handed to the
  // decoder; `used` of them are taken, and whatever data they held has been append()ed.
  void add_raw(std::string_view bytes);
  void commit_raw(std::size_t count);
  std::string_view raw() const;
  void consume_raw(std::size_t used);

  std::size_t capacity() const { return bytes_.capacity(); }

  // The whole body, raw leftovers dropped, as valid UTF-8 and marked so: a valid body (the normal
  // case) is handed on as it is; only one with invalid sequences is rebuilt with U+FFFD.
  ByteBuffer finish() &&;
  // The whole body as it came, raw leftovers dropped, bytes unchecked: for a compressed body,
  // whose text only decoding brings out.
  ByteBuffer finish_bytes() &&;

 private:
  void check_new_bytes();

  // [0, decoded_) the body; [raw_begin_, size) raw bytes not yet parsed. Between the two, raw
  // bytes whose data has already moved down, until consume_raw() closes the gap.
  ByteBuffer bytes_;
  std::size_t decoded_ = 0;
  std::size_t raw_begin_ = 0;
  std::size_t checked_ = 0;  // [0, checked_) is known to be well-formed UTF-8
  bool invalid_ = false;
  std::optional<std::uint64_t> declared_;
};

// Bytes as answer text, marked valid UTF-8: valid text (the normal case) is handed on as it is;
// only text with invalid sequences is rebuilt with U+FFFD.
ByteBuffer as_valid_utf8(ByteBuffer bytes);

}  // namespace qv
