// Writes the libFuzzer dictionary for the command-line target from the command table: every
// command and subcommand name, every flag's long and short form and hidden alias, the global
// options and the built-in words. Each entry ends with the NUL that separates arguments in the
// target's input, so an inserted entry is one whole argument.
#include <cstdio>
#include <set>
#include <span>
#include <string>

#include "cli/command_table.hpp"
#include "commands/command_tree.hpp"

namespace {

void add_flags(std::set<std::string>& words, std::span<const qv::FlagSpec> flags) {
  for (const qv::FlagSpec& flag : flags) {
    words.insert("--" + std::string(flag.name));
    if (!flag.hidden_alias.empty()) words.insert("--" + std::string(flag.hidden_alias));
    if (flag.short_name != 0) words.insert(std::string("-") + flag.short_name);
  }
}

void add_command(std::set<std::string>& words, const qv::CommandSpec& command) {
  words.insert(std::string(command.name));
  add_flags(words, command.flags);
  for (const qv::CommandSpec& sub : command.subcommands) add_command(words, sub);
}

// A dictionary entry: quoted, with anything outside printable ASCII (and the quote and
// backslash) as \xNN.
std::string entry(const std::string& word) {
  std::string out = "\"";
  for (const char c : word + '\0') {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F || c == '"' || c == '\\') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int main() {
  std::set<std::string> words = {"help", "--help", "-h", "--version", "-V", "true", "false", "--"};
  for (const qv::CommandSpec& top : qv::command_tree().subcommands) add_command(words, top);
  add_flags(words, qv::global_options());
  for (const std::string& word : words) std::printf("%s\n", entry(word).c_str());
  return 0;
}
