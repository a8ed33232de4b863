#pragma once
// Reading the stand-in's echo of a request: what qv-cli actually sent.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvtest {

struct Echo {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // lower-case names, in order
  std::string body;
  bool has_body = false;
  std::string authorization;  // "none", "match" or "other"

  // The first value of a header (name in lower case), if sent.
  std::optional<std::string> header(std::string_view name) const;
  // How often a header was sent.
  int header_count(std::string_view name) const;
};

// Parses one echo object; white space around it is allowed. Nothing when it is not an echo.
std::optional<Echo> parse_echo(std::string_view text);

}  // namespace qvtest
