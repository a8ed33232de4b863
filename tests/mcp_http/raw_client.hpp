#pragma once
// A blocking loopback client that writes exact bytes and reads what comes back, so the tests
// can send what no well-behaved library would (a head a byte at a time, a foreign Host).
#include <optional>
#include <string>
#include <string_view>

namespace mcphttptest {

class Raw {
 public:
  explicit Raw(unsigned short port);  // connects to 127.0.0.1; every read waits at most 10 s
  ~Raw();
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;

  bool send(std::string_view bytes);
  // Reads one response head and its Content-Length body; none when the connection ends first.
  std::optional<std::string> read_response();
  // Reads until the peer closes (true) or the wait limit passes (false).
  bool read_until_closed(std::string* out = nullptr);
  std::optional<std::string> read_until(std::string_view marker);
  void close();

 private:
  int fd_ = -1;
  std::string pending_;
};

// A whole request with the headers the server requires by default.
std::string request(std::string_view method, std::string_view path, unsigned short port, std::string_view body = "",
                    std::string_view extra_headers = "", std::string_view token = "secret-token");
unsigned status_of(std::string_view response);  // 0 when it is no response

}  // namespace mcphttptest
