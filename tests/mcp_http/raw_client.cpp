/*
 * Drives one blocking loopback TCP connection and handles the HTTP/1.1 text that crosses it. The
 * reads share `pending_`: bytes received beyond what one call returns stay there for the next, so
 * pipelined answers can be taken one at a time.
 */
#include "mcp_http/raw_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace mcphttptest {

Raw::Raw(unsigned short port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) throw std::runtime_error("socket");
  // Bounds each single recv or send, not a whole read: a peer that keeps trickling bytes can make
  // one last longer.
  timeval limit{10, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("connect");
}

Raw::~Raw() { close(); }

void Raw::close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second close a no-op, such as the destructor's after an explicit one.
  fd_ = -1;
}

bool Raw::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // May take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a closed peer into an
    // error instead of a SIGPIPE.
    auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::string> Raw::read_until(std::string_view marker) {
  for (;;) {
    // Searches all pending bytes, so a marker split across two recvs is still found.
    if (auto at = pending_.find(marker); at != std::string::npos) {
      auto out = pending_.substr(0, at + marker.size());
      pending_.erase(0, at + marker.size());
      return out;
    }
    char buf[8192];
    auto n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return std::nullopt;
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

std::optional<std::string> Raw::read_response() {
  auto head = read_until("\r\n\r\n");
  if (!head) return std::nullopt;
  std::size_t length = 0;
  if (auto at = head->find("Content-Length: "); at != std::string::npos)
    length = std::strtoul(head->c_str() + at + 16, nullptr, 10);
  while (pending_.size() < length) {
    char buf[8192];
    auto n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return std::nullopt;
    pending_.append(buf, static_cast<std::size_t>(n));
  }
  // With a length of 5 and 12 bytes pending, 5 are returned and 7 stay for the next read.
  auto out = *head + pending_.substr(0, length);
  pending_.erase(0, length);
  return out;
}

bool Raw::read_until_closed(std::string* out) {
  for (;;) {
    char buf[8192];
    auto n = ::recv(fd_, buf, sizeof buf, 0);
    if (n == 0) break;
    // A reset counts as closed; an expired wait sets another errno and gives false.
    if (n < 0) return errno == ECONNRESET;
    pending_.append(buf, static_cast<std::size_t>(n));
  }
  if (out) *out = std::move(pending_);
  pending_.clear();
  return true;
}

std::string request(std::string_view method, std::string_view path, unsigned short port, std::string_view body,
                    std::string_view extra_headers, std::string_view token) {
  std::string r =
      std::string(method) + " " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
  if (!token.empty()) r += "Authorization: Bearer " + std::string(token) + "\r\n";
  r += extra_headers;
  // Follows `extra_headers` directly, so those must end in CRLF.
  r += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  r += body;
  return r;
}

unsigned status_of(std::string_view response) {
  // Nine characters of prefix plus three digits make 12.
  if (response.substr(0, 9) != "HTTP/1.1 " || response.size() < 12) return 0;
  return static_cast<unsigned>(std::atoi(std::string(response.substr(9, 3)).c_str()));
}

}  // namespace mcphttptest
