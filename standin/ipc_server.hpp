#pragma once
// The IPC side: a Unix stream socket that tells the HTTP port, as the desktop application does.
#include <cstdint>
#include <optional>
#include <string>

#include <sys/types.h>

#include "barrier.hpp"
#include "options.hpp"

namespace standin {

class IpcServer {
 public:
  // Binds `path`, refusing to take over a socket that answers; a stale socket is replaced.
  // Returns nothing and fills `error` when the path cannot be used.
  static std::optional<IpcServer> open(const std::string& path, std::string& error);

  // Accepts forever, one thread per connection; {"action":"barrier"} is answered as a barrier.
  void serve(const Options& options, std::uint16_t http_port) const;

  // Removes the socket file, but only while it is still the one this server created.
  void remove_socket_file() const;

 private:
  IpcServer(int fd, std::string path, dev_t dev, ino_t ino) : fd_(fd), path_(std::move(path)), dev_(dev), ino_(ino) {}

  int fd_;
  std::string path_;
  dev_t dev_;
  ino_t ino_;
};

// The answer for one request text: {"port":N} for getPort, else {"error":"unknown action"}.
std::string ipc_reply(const std::string& request, std::uint16_t http_port);

}  // namespace standin
