#pragma once
// Bytes held once, in one region that reads fill in place. A large region grows without copying
// where the system can move pages instead (mremap on Linux, realloc elsewhere), so an answer of
// any size is written into memory once and never copied to make room.
#include <cstddef>
#include <string_view>

namespace qv {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  explicit ByteBuffer(std::string_view bytes);
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer();

  const char* data() const { return data_ != nullptr ? data_ : ""; }
  // Writable bytes: whatever is written there is no longer known to be valid UTF-8.
  char* data() {
    valid_utf8_ = false;
    return data_;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return capacity_; }
  std::string_view view() const { return {data(), size_}; }

  // Room for `capacity` bytes in all (never shrinks); the bytes held are kept. Throws
  // std::bad_alloc when the system has no memory for it.
  void reserve(std::size_t capacity);

  // The free room after the bytes: a read fills it, then commit() makes what it wrote count.
  char* room() { return data_ + size_; }
  std::size_t room_size() const { return capacity_ - size_; }
  void commit(std::size_t count) {
    size_ += count;
    if (count > 0) valid_utf8_ = false;
  }

  // Appends, growing to exactly what is needed; `bytes` may lie in this buffer's free room
  // (nothing grows then, since they fit).
  void append(std::string_view bytes);
  // Drops bytes from the end.
  void truncate(std::size_t size) {
    if (size < size_) {
      size_ = size;
      valid_utf8_ = false;
    }
  }

  // Whether the bytes held are known to be well-formed UTF-8: whoever checked them says so, so
  // those who take them on (escaping, counting, cutting) need not read them once more for it.
  // Any change to the bytes forgets it; a buffer not marked may still be valid.
  bool known_valid_utf8() const { return valid_utf8_ || size_ == 0; }
  // The caller has just found every byte held to be well-formed UTF-8.
  void mark_valid_utf8() { valid_utf8_ = true; }

 private:
  void release() noexcept;

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool mapped_ = false;  // pages mapped directly (Linux, large regions) rather than from malloc
  bool valid_utf8_ = false;
};

}  // namespace qv
