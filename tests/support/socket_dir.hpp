#pragma once
// A private directory for one test's IPC socket, so no test touches the machine-wide path or
// another test's socket. It goes, with whatever socket is left in it, when the test ends.
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace qvtest {

class SocketDir {
 public:
  explicit SocketDir(const std::string& prefix) {
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) return;
    dir_ = name;
    path_ = dir_ + "/ipc.sock";
  }
  SocketDir(const SocketDir&) = delete;
  SocketDir& operator=(const SocketDir&) = delete;
  ~SocketDir() {
    if (dir_.empty()) return;
    ::unlink(path_.c_str());
    ::rmdir(dir_.c_str());
  }

  bool made() const { return !dir_.empty(); }
  const std::string& dir() const { return dir_; }
  const std::string& path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

}  // namespace qvtest
