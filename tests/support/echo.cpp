#include "support/echo.hpp"

#include <nlohmann/json.hpp>

namespace qvtest {

std::optional<std::string> Echo::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return value;
  return std::nullopt;
}

int Echo::header_count(std::string_view name) const {
  int count = 0;
  for (const auto& header : headers) count += header.first == name;
  return count;
}

std::optional<Echo> parse_echo(std::string_view text) {
  try {
    auto json = nlohmann::json::parse(text);
    Echo echo;
    echo.method = json.at("method").get<std::string>();
    echo.path = json.at("path").get<std::string>();
    for (const auto& pair : json.at("headers"))
      echo.headers.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<std::string>());
    echo.body = json.at("body").get<std::string>();
    echo.has_body = json.at("has_body").get<bool>();
    echo.authorization = json.at("authorization").get<std::string>();
    return echo;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace qvtest
