#include "commands/secret_members.hpp"

#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/json_text.hpp"

namespace qv {

namespace {

constexpr std::string_view kRedacted = "<redacted>";

using KeySet = std::set<std::string, std::less<>>;

// The keys the secret flags of the tree write; a secret global option writes none.
void collect_secret_keys(const CommandSpec& command, KeySet& keys) {
  for (const FlagSpec& flag : command.flags) {
    if (!flag.secret) continue;
    if (std::string key = flag_json_key(flag); !key.empty()) keys.insert(std::move(key));
  }
  for (const CommandSpec& sub : command.subcommands) collect_secret_keys(sub, keys);
}

}  // namespace

std::string redact_secret_members(std::string_view body, const CommandSpec& root) {
  KeySet keys;
  collect_secret_keys(root, keys);
  if (keys.empty()) return std::string(body);
  // The body was written by write_json, which gives the same text again for what it reads back.
  Json value = Json::parse(body.begin(), body.end(), nullptr, false);
  if (value.is_discarded()) return std::string(body);
  // Walked with an explicit stack, like the writer: a body may nest very deep.
  std::vector<Json*> pending{&value};
  while (!pending.empty()) {
    Json* node = pending.back();
    pending.pop_back();
    if (node->is_object()) {
      for (auto it = node->begin(); it != node->end(); ++it) {
        if (keys.contains(it.key())) {
          *it = std::string(kRedacted);
        } else if (it->is_structured()) {
          pending.push_back(&*it);
        }
      }
    } else if (node->is_array()) {
      for (Json& item : *node) {
        if (item.is_structured()) pending.push_back(&item);
      }
    }
  }
  return write_json(value);
}

}  // namespace qv
