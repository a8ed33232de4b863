#pragma once
// One line of a batch as an item: the words that would follow the program's name on a command
// line, and the id the item's record echoes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct BatchItem {
  std::vector<std::string> words;
  std::optional<std::string> id;     // the item's "id" as compact JSON, when it gave one
  std::optional<std::string> error;  // why the line is no item; its record says so, exit 2
};

// A JSON array of strings, or an object {"args": [...], "id": <any JSON value>}. The messages
// never quote the line: it may hold a key or a password.
BatchItem decode_batch_item(std::string_view line);

}  // namespace qv
