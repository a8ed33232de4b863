#pragma once
// A view of a table's rows (a pointer and a count) for a row type that lists rows of its own
// type, as a command lists its subcommands. std::span cannot be that member everywhere: libc++
// checks its range constructor, and with it the element's completeness, while the enclosing row
// type is still being declared. A template instantiates its members only where they are used,
// by then over a complete type.
#include <array>
#include <cstddef>

namespace qv {

template <class Row>
class TableRows {
 public:
  constexpr TableRows() = default;
  // Implicit, as std::span's is: a row names its table as `.subcommands = kCommands`.
  template <std::size_t N>
  constexpr TableRows(const std::array<Row, N>& rows) : first_(rows.data()), count_(N) {}

  constexpr const Row* begin() const { return first_; }
  constexpr const Row* end() const { return first_ + count_; }
  constexpr std::size_t size() const { return count_; }
  constexpr bool empty() const { return count_ == 0; }
  constexpr const Row& operator[](std::size_t i) const { return first_[i]; }

 private:
  const Row* first_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace qv
