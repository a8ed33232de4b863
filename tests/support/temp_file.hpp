#pragma once
// A private file under /tmp holding the given bytes, removed at the end of its scope. Header-only,
// so the unit tests, which link no test support library, use it too.
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace qvtest {

class TempFile {
 public:
  explicit TempFile(std::string_view content, const std::string& prefix = "qv-test") {
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    const int fd = ::mkstemp(name.data());
    EXPECT_GE(fd, 0) << "cannot make " << name;
    if (fd < 0) return;
    path_ = name;
    while (!content.empty()) {
      const ssize_t n = ::write(fd, content.data(), content.size());
      if (n <= 0) break;
      content.remove_prefix(static_cast<std::size_t>(n));
    }
    EXPECT_TRUE(content.empty()) << "cannot write " << path_;
    ::close(fd);
  }
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace qvtest
