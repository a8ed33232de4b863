/*
 * Replaces a key with a placeholder, either in plain text or throughout a parsed JSON value, and
 * counts the replacements. Text is searched for the raw and the escaped form, whereas a parsed
 * value holds its strings unescaped and needs only the raw one. An empty key matches nothing and
 * changes nothing.
 */
#include "mcp/key_mask.hpp"

#include <utility>
#include <vector>

#include "http/request_sender.hpp"

namespace qv::mcp {

namespace {

std::size_t replace_all(std::string& text, std::string_view what) {
  if (what.empty()) return 0;
  std::size_t count = 0;
  // The search resumes behind the inserted placeholder, so a key that happens to occur within the
  // placeholder cannot make the loop run forever.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + kRedactedKey.size())) {
    text.replace(at, what.size(), kRedactedKey);
    ++count;
  }
  return count;
}

}  // namespace

std::size_t mask_key(std::string& text, std::string_view key) {
  if (key.empty()) return 0;
  std::size_t count = replace_all(text, key);
  // A key with a quote or a backslash stands escaped inside JSON text.
  std::string escaped;
  append_json_escaped(escaped, key);
  if (escaped != key) count += replace_all(text, escaped);
  return count;
}

std::size_t mask_key_in(Json& value, std::string_view key) {
  if (key.empty()) return 0;
  std::size_t count = 0;
  std::vector<Json*> pending{&value};
  while (!pending.empty()) {
    Json* node = pending.back();
    pending.pop_back();
    if (node->is_string()) {
      count += replace_all(node->get_ref<std::string&>(), key);
    } else if (node->is_array()) {
      for (Json& item : *node) pending.push_back(&item);
    } else if (node->is_object()) {
      // Names are collected first because erasing and inserting members would upset the iteration.
      // Children are queued only after the renaming, so the pointers in `pending` aim at the
      // members' final places.
      std::vector<std::string> renamed;
      for (auto it = node->begin(); it != node->end(); ++it) {
        if (it.key().find(key) != std::string::npos) renamed.push_back(it.key());
      }
      for (const std::string& name : renamed) {
        std::string masked = name;
        count += replace_all(masked, key);
        Json moved = std::move((*node)[name]);
        node->erase(name);
        (*node)[masked] = std::move(moved);
      }
      for (auto& member : node->items()) pending.push_back(&member.value());
    }
  }
  return count;
}

}  // namespace qv::mcp
