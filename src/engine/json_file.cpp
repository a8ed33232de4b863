#include "engine/json_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "common/escape.hpp"
#include "common/json_reader.hpp"
#include "common/unique_fd.hpp"
#include "common/utf8.hpp"

namespace qv {
namespace {

constexpr std::size_t kWindow = std::size_t{1} << 16;
constexpr std::size_t kPiece = std::size_t{1} << 20;

// A regular file from `base` on, read where the reader asks: a long string is measured before
// it is decoded, so its bytes are read twice rather than held twice.
class FileSource final : public JsonSource {
 public:
  FileSource(int fd, std::uint64_t base) : fd_(fd), base_(base), window_(kWindow) {}

  std::string_view at(std::uint64_t offset) override {
    if (offset >= start_ && offset - start_ < size_) {
      const auto within = static_cast<std::size_t>(offset - start_);
      return {window_.data() + within, size_ - within};
    }
    ssize_t n = 0;
    do {
      n = ::pread(fd_, window_.data(), window_.size(), static_cast<off_t>(base_ + offset));
    } while (n < 0 && errno == EINTR);
    start_ = offset;
    size_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (n < 0) error_ = errno;
    end_ = std::max(end_, offset + size_);
    return {window_.data(), size_};
  }

  int error() const { return error_; }
  std::uint64_t end() const { return end_; }  // how far the text was seen to reach

 private:
  int fd_;
  std::uint64_t base_;
  std::vector<char> window_;
  std::uint64_t start_ = 0;
  std::size_t size_ = 0;
  std::uint64_t end_ = 0;
  int error_ = 0;
};

// Reads to the end, handing each read's bytes to `take`; false with errno set on a read error.
template <typename Take>
bool read_to_end(int fd, Take&& take) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    take(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

bool read_all(int fd, std::string& out) {
  return read_to_end(fd, [&out](std::string_view bytes) { out.append(bytes); });
}

// In pieces of kPiece, so a long text is never copied to grow.
bool read_pieces(int fd, std::vector<std::string>& pieces) {
  return read_to_end(fd, [&pieces](std::string_view bytes) {
    while (!bytes.empty()) {
      if (pieces.empty() || pieces.back().size() == kPiece) {
        pieces.emplace_back();
        pieces.back().reserve(kPiece);
      }
      const std::size_t take = std::min(bytes.size(), kPiece - pieces.back().size());
      pieces.back().append(bytes.substr(0, take));
      bytes.remove_prefix(take);
    }
  });
}

// The whole text's value the way the library reads it, with its messages: what a text the
// window-at-a-time reader did not take comes to, so every error reads as it always has.
Result<JsonFileContent, BuildFailure> value_of_text(const std::string& text) {
  // Checked first so no message ever quotes bytes that are not UTF-8.
  if (!is_valid_utf8(text)) return BuildFailure{InvalidJson{JsonOrigin::file, {.what = "the text is not valid UTF-8"}}};
  Result<Json, JsonError> parsed = parse_json_value(text);
  if (!parsed) return BuildFailure{InvalidJson{JsonOrigin::file, parsed.error()}};
  return JsonFileContent{std::move(parsed.value()), text.size()};
}

}  // namespace

BuildFailure json_file_failure(std::string_view path, int error) {
  return BuildFailure{UnreadableJsonFile{std::string(path), error}};
}

Result<JsonFileContent, BuildFailure> read_json_file(std::string_view path, int stdin_fd) {
  const auto failed = [&](int error) { return json_file_failure(path, error); };
  const UniqueFd opened(path == "-" ? -1 : ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (path != "-" && opened.get() < 0) return failed(errno);
  const int fd = path == "-" ? stdin_fd : opened.get();
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  if (known && S_ISDIR(info.st_mode)) return failed(EISDIR);
  const bool regular = known && S_ISREG(info.st_mode);

  // A regular file (standard input too, when it is one) is read from where its offset stands.
  const off_t base = regular ? ::lseek(fd, 0, SEEK_CUR) : off_t{-1};
  if (base >= 0) {
    FileSource source(fd, static_cast<std::uint64_t>(base));
    std::optional<Json> value = read_json(source);
    if (source.error() != 0) return failed(source.error());
    if (value) {
      (void)::lseek(fd, static_cast<off_t>(base + static_cast<off_t>(source.end())), SEEK_SET);
      return JsonFileContent{std::move(*value), source.end()};
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(std::max<off_t>(info.st_size - base, 0)));
    if (!read_all(fd, text)) return failed(errno);
    return value_of_text(text);
  }

  std::vector<std::string> pieces;
  if (!read_pieces(fd, pieces)) return failed(errno);
  PiecesSource source(pieces);
  if (std::optional<Json> value = read_json(source)) {
    std::uint64_t size = 0;
    for (const std::string& piece : pieces) size += piece.size();
    return JsonFileContent{std::move(*value), size};
  }
  std::string text;
  for (std::string& piece : pieces) {
    text += piece;
    std::string().swap(piece);
  }
  return value_of_text(text);
}

}  // namespace qv
