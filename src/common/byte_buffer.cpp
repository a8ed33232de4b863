#include "common/byte_buffer.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace qv {
namespace {

#if defined(__linux__)
// Regions from this size on are mapped pages: they grow by moving page-table entries, and large
// pages fill them with a few dozen faults instead of one per 4 KiB. Smaller ones (nearly every
// answer) come from malloc, which costs no system call.
constexpr std::size_t kMapFrom = 512 * 1024;
// Mapped regions are whole large pages long, so the system places them on a large-page boundary
// and every part of them can be backed by large pages.
constexpr std::size_t kLargePage = 2 * 1024 * 1024;

std::size_t whole_large_pages(std::size_t size) {
  return size > SIZE_MAX - kLargePage ? size : (size + kLargePage - 1) & ~(kLargePage - 1);
}

void advise_large_pages(char* data, std::size_t size) {
#if defined(MADV_HUGEPAGE)
  (void)::madvise(data, size, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

char* map_pages(std::size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  advise_large_pages(static_cast<char*>(p), size);
  return static_cast<char*>(p);
}
#endif

}  // namespace

ByteBuffer::ByteBuffer(std::string_view bytes) { append(bytes); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)),
      valid_utf8_(std::exchange(other.valid_utf8_, false)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
    valid_utf8_ = std::exchange(other.valid_utf8_, false);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() { release(); }

void ByteBuffer::release() noexcept {
#if defined(__linux__)
  if (mapped_) {
    (void)::munmap(data_, capacity_);
    data_ = nullptr;
    return;
  }
#endif
  std::free(data_);
  data_ = nullptr;
}

void ByteBuffer::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
#if defined(__linux__)
  if (mapped_ || capacity >= kMapFrom) capacity = whole_large_pages(capacity);
  if (mapped_) {
    void* p = ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    capacity_ = capacity;
    advise_large_pages(data_, capacity_);
    return;
  }
  if (capacity >= kMapFrom) {
    char* mapped = map_pages(capacity);
    if (size_ > 0) std::memcpy(mapped, data_, size_);
    std::free(data_);
    data_ = mapped;
    capacity_ = capacity;
    mapped_ = true;
    return;
  }
#endif
  void* p = std::realloc(data_, capacity);
  if (p == nullptr) throw std::bad_alloc();
  data_ = static_cast<char*>(p);
  capacity_ = capacity;
}

void ByteBuffer::append(std::string_view bytes) {
  if (bytes.empty()) return;
  if (bytes.size() > room_size()) reserve(size_ + bytes.size());
  // memmove: the bytes may already lie in the free room, a little further on.
  std::memmove(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
  valid_utf8_ = false;
}

}  // namespace qv
