/*
 * Keeps the body and any still-framed bytes in one buffer, told apart by offsets. Plain bytes
 * enter through room_for() and commit(); framed ones come in by add_raw() or commit_raw(), are
 * read through raw(), moved down by append() and closed up by consume_raw(). UTF-8 is checked as
 * the body grows, leaving finish() only a short tail to judge.
 */
#include "http/arriving_body.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/utf8.hpp"

namespace qv {

void ArrivingBody::expect(std::optional<std::uint64_t> declared) {
  declared_ = declared;
  if (declared) bytes_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*declared, kReserveCapBytes)));
}

std::span<char> ArrivingBody::room_for(std::size_t wanted) {
  const std::size_t needed = bytes_.size() + wanted;
  if (needed > bytes_.capacity()) {
    std::size_t room = std::max(needed, bytes_.capacity() * kGrowthFactor);
    // The declared length bounds body bytes only; raw bytes have no declared length.
    if (declared_ && bytes_.size() == decoded_) {
      // With 5 MiB declared and the first 2 MiB full, growth proposes 8 MiB and the declared
      // length trims it to 5; `needed` still wins if more arrives.
      room = std::max(needed, static_cast<std::size_t>(std::min<std::uint64_t>(room, *declared_)));
    }
    bytes_.reserve(room);
  }
  return {bytes_.room(), bytes_.room_size()};
}

void ArrivingBody::commit(std::size_t count) {
  bytes_.commit(count);
  // Everything held becomes body here, so no raw bytes may be pending.
  decoded_ = raw_begin_ = bytes_.size();
  check_new_bytes();
}

void ArrivingBody::append(const char* bytes, std::size_t count) {
  if (count == 0) return;
  if (bytes_.size() > decoded_) {
    // Data decoded from our own raw bytes: it lies further on, so it moves down.
    std::memmove(bytes_.data() + decoded_, bytes, count);
    decoded_ += count;
  } else {
    bytes_.append(std::string_view(bytes, count));
    decoded_ = raw_begin_ = bytes_.size();
  }
  check_new_bytes();
}

void ArrivingBody::add_raw(std::string_view bytes) {
  if (bytes.empty()) return;
  const std::span<char> room = room_for(bytes.size());
  std::memcpy(room.data(), bytes.data(), bytes.size());
  bytes_.commit(bytes.size());
}

void ArrivingBody::commit_raw(std::size_t count) { bytes_.commit(count); }

std::string_view ArrivingBody::raw() const { return bytes_.view().substr(raw_begin_); }

void ArrivingBody::consume_raw(std::size_t used) {
  raw_begin_ += used;
  const std::size_t left = bytes_.size() - raw_begin_;
  // Say 100 body bytes and 20 raw, 15 of them used for 10 of data: append() made decoded_ 110,
  // raw_begin_ becomes 115, and the last 5 bytes move to 110.
  if (raw_begin_ > decoded_) std::memmove(bytes_.data() + decoded_, bytes_.data() + raw_begin_, left);
  raw_begin_ = decoded_;
  bytes_.truncate(decoded_ + left);
}

void ArrivingBody::check_new_bytes() {
  if (invalid_) return;
  const std::string_view unchecked = bytes_.view().substr(checked_, decoded_ - checked_);
  // A UTF-8 character has at most 4 bytes, so a cut one leaves at most 3; a longer remainder
  // proves a bad sequence.
  const std::size_t valid = valid_utf8_prefix(unchecked);
  checked_ += valid;
  // A character cut by the end of this piece is looked at again with the next one.
  if (unchecked.size() - valid >= 4) invalid_ = true;
}

ByteBuffer ArrivingBody::finish_bytes() && {
  bytes_.truncate(decoded_);
  return std::move(bytes_);
}

namespace {

// Text rebuilt with U+FFFD is valid by construction.
ByteBuffer replaced(std::string_view bytes) {
  ByteBuffer text(decode_utf8_lossy(bytes));
  text.mark_valid_utf8();
  return text;
}

}  // namespace

ByteBuffer as_valid_utf8(ByteBuffer bytes) {
  if (!is_valid_utf8(bytes.view())) return replaced(bytes.view());
  bytes.mark_valid_utf8();
  return bytes;
}

ByteBuffer ArrivingBody::finish() && {
  bytes_.truncate(decoded_);
  // A character still incomplete here can no longer be finished, so it counts as invalid.
  const std::string_view rest = bytes_.view().substr(checked_);
  if (invalid_ || valid_utf8_prefix(rest) != rest.size()) return replaced(bytes_.view());
  bytes_.mark_valid_utf8();
  return std::move(bytes_);
}

}  // namespace qv
