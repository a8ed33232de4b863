#include "qv_cli/batch_item.hpp"

#include <nlohmann/json.hpp>

#include "common/json_member_text.hpp"
#include "common/json_text.hpp"
#include "common/utf8.hpp"
#include "qv_cli/record_words.hpp"

namespace qv {

namespace {

BatchItem refused(BatchItem item, std::string message) {
  item.words.clear();
  item.error = std::move(message);
  return item;
}

}  // namespace

BatchItem decode_batch_item(std::string_view line) {
  BatchItem item;
  if (!is_valid_utf8(line)) return refused(std::move(item), "the line is not valid UTF-8");
  // A NUL byte ends the library's reading early: the reader used here refuses it where it stands.
  Result<Json, JsonError> parsed = parse_json_value(line);
  if (!parsed) return refused(std::move(item), "invalid JSON: " + placed_json_error_words(parsed.error()));
  const Json& value = parsed.value();
  const Json* args = &value;
  if (value.is_object()) {
    // The id's own text: a reader's copy would round a long number and rewrite -0 or 1.5e3.
    if (const auto id = value.find("id"); id != value.end()) {
      item.id = member_value_text(line, "id");
      if (!item.id) item.id = write_json(*id);  // never so for text the reader took; still an id
    }
    const auto found = value.find("args");
    if (found == value.end()) return refused(std::move(item), "an item object needs \"args\"");
    for (const auto& member : value.items()) {
      if (member.key() != "args" && member.key() != "id") {
        return refused(std::move(item), "an item object holds only \"args\" and \"id\"");
      }
    }
    args = &*found;
  } else if (!value.is_array()) {
    return refused(std::move(item), "an item is an array of strings or an object with \"args\"");
  }
  if (!args->is_array()) return refused(std::move(item), "\"args\" must be an array of strings");
  if (args->empty()) return refused(std::move(item), "the item has no words");
  item.words.reserve(args->size());
  for (const Json& word : *args) {
    if (!word.is_string()) return refused(std::move(item), "every word of an item must be a string");
    const std::string& text = word.get_ref<const std::string&>();
    // No command line can carry one, and a path would end there.
    if (text.find('\0') != std::string::npos) return refused(std::move(item), "a word holds a NUL character");
    item.words.push_back(text);
  }
  return item;
}

}  // namespace qv
