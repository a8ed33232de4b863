// What holds for every row of the program's own table, and what a row leaves to its name.
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command_table.hpp"
#include "cli/completion.hpp"
#include "commands/command_tree.hpp"

namespace qv::command_table_test {
namespace {

struct Entry {
  std::string label;  // "env start"
  const CommandSpec* command;
};

std::vector<Entry> all_commands() {
  std::vector<Entry> out;
  for (const CommandSpec& top : command_tree().subcommands) {
    out.push_back({std::string(top.name), &top});
    for (const CommandSpec& sub : top.subcommands)
      out.push_back({std::string(top.name) + " " + std::string(sub.name), &sub});
  }
  return out;
}

bool is_global(std::string_view name) {
  if (name.empty()) return false;
  for (const FlagSpec& option : global_options()) {
    if (option.name == name || option.hidden_alias == name) return true;
  }
  return false;
}

TEST(CommandTable, NamesAreUniquePerCommandAndAgainstTheGlobalOptions) {
  std::set<std::string_view> globals;
  for (const FlagSpec& option : global_options()) {
    EXPECT_TRUE(globals.insert(option.name).second) << option.name;
    if (!option.hidden_alias.empty()) {
      EXPECT_TRUE(globals.insert(option.hidden_alias).second) << option.hidden_alias;
    }
    EXPECT_EQ(option.short_name, 0) << option.name;
    EXPECT_EQ(flag_json_key(option), "") << option.name;
  }
  for (const Entry& e : all_commands()) {
    std::set<std::string_view> names;
    std::set<char> shorts{'h', 'V'};  // help and version
    for (const FlagSpec& flag : e.command->flags) {
      EXPECT_TRUE(names.insert(flag.name).second) << e.label << " --" << flag.name;
      if (!flag.hidden_alias.empty()) {
        EXPECT_TRUE(names.insert(flag.hidden_alias).second) << e.label << " --" << flag.hidden_alias;
      }
      if (flag.short_name != 0) {
        EXPECT_TRUE(shorts.insert(flag.short_name).second) << e.label << " -" << flag.short_name;
      }
      // The one deliberate exception: login's --api-key is the global option under its own help.
      const bool shared = e.label == "login" && flag.name == "api-key";
      EXPECT_EQ(is_global(flag.name) || is_global(flag.hidden_alias), shared) << e.label << " --" << flag.name;
    }
  }
}

// The parser finds what an option's facts name by name, and reads them from the global rows only:
// an exclusion naming no row, or one pair stated from both sides, a second option that runs a
// batch, or facts on a command's own flag would each be passed over without a word.
TEST(CommandTable, OptionFactsNameRowsThatExist) {
  std::set<std::pair<std::string_view, std::string_view>> pairs;
  std::size_t runs_batch = 0;
  for (const FlagSpec& option : global_options()) {
    for (const std::string_view name : option.option.excludes) {
      const std::optional<std::size_t> g = global_option_named(name);
      ASSERT_TRUE(g) << "--" << option.name << " excludes --" << name << ", which no row has";
      const std::string_view other = global_options()[*g].name;
      EXPECT_NE(other, option.name);
      EXPECT_TRUE(pairs.insert({std::min(option.name, other), std::max(option.name, other)}).second)
          << "--" << option.name << " and --" << other << " are stated twice";
    }
    if (option.option.batch == BatchOnly::Runs) ++runs_batch;
  }
  EXPECT_EQ(runs_batch, 1u);
  for (const Entry& e : all_commands()) {
    for (const FlagSpec& flag : e.command->flags) {
      EXPECT_TRUE(flag.option.excludes.empty() && flag.option.batch == BatchOnly::No && !flag.option.body_source)
          << e.label << " --" << flag.name;
    }
  }
}

// The hidden completion entry point is a first word no command line can mean otherwise: not
// option-shaped, so it meets no flag of any command, and no command is named so.
TEST(CommandTable, TheCompletionEntryMeetsNoCommandOrFlag) {
  EXPECT_FALSE(kCompleteCommand.starts_with("-"));
  EXPECT_NE(kCompleteCommand, "help");
  EXPECT_NE(command_tree().name, kCompleteCommand);
  for (const Entry& e : all_commands()) EXPECT_NE(e.command->name, kCompleteCommand) << e.label;
}

TEST(CommandTable, EveryCommandHasOneRouteOfItsOwn) {
  std::set<std::pair<std::string_view, std::string_view>> routes;
  for (const Entry& e : all_commands()) {
    if (e.command->is_group()) {
      EXPECT_TRUE(e.command->path.empty()) << e.label;
      continue;
    }
    EXPECT_TRUE(e.command->path.starts_with("/")) << e.label;
    EXPECT_TRUE(e.command->method == "GET" || e.command->method == "POST") << e.label;
    EXPECT_TRUE(routes.insert({e.command->method, e.command->path}).second) << e.label << " shares a route";
  }
  EXPECT_EQ(routes.size(), 75u);
}

// Every command says what it does to the application's data; the tool gating and hints rest on
// it. The name tells most of it: a GET looks only, a delete or a wipe destroys, a setter changes.
TEST(CommandTable, EveryCommandSaysWhatItDoesToTheData) {
  struct NameRule {
    std::string_view word;  // a whole hyphen-separated word of the subcommand's name
    Effect effect;
  };
  const NameRule rules[] = {
      {"list", Effect::Reads},      {"info", Effect::Reads},     {"status", Effect::Reads},
      {"get", Effect::Reads},       {"result", Effect::Reads},   {"detail", Effect::Reads},
      {"delete", Effect::Destroys}, {"clear", Effect::Destroys}, {"uninstall", Effect::Destroys},
      {"reset", Effect::Destroys},  {"create", Effect::Changes}, {"edit", Effect::Changes},
      {"update", Effect::Changes},  {"set", Effect::Changes},    {"start", Effect::Changes},
      {"cancel", Effect::Changes},
  };
  const auto has_word = [](std::string_view name, std::string_view word) {
    for (std::size_t at = 0; at <= name.size();) {
      const std::size_t end = std::min(name.find('-', at), name.size());
      if (name.substr(at, end - at) == word) return true;
      at = end + 1;
    }
    return false;
  };
  for (const Entry& e : all_commands()) {
    if (e.command->is_group()) {
      EXPECT_EQ(e.command->tool.effect, Effect::Unset) << e.label;
      continue;
    }
    EXPECT_NE(e.command->tool.effect, Effect::Unset) << e.label;
    if (e.command->method == "GET") {
      EXPECT_EQ(e.command->tool.effect, Effect::Reads) << e.label;
    }
    for (const NameRule& rule : rules) {
      if (has_word(e.command->name, rule.word)) {
        EXPECT_EQ(e.command->tool.effect, rule.effect) << e.label << " (\"" << rule.word << "\")";
        break;
      }
    }
  }
  // Running any shell command on a phone can lose anything: it is gated like a delete.
  const CommandSpec* exe = nullptr;
  for (const Entry& e : all_commands()) {
    if (e.label == "cloudphone exe-command") exe = e.command;
  }
  ASSERT_NE(exe, nullptr);
  EXPECT_EQ(exe->tool.effect, Effect::Destroys);
}

// A required-field message names the flag that writes the key, so there must be one.
TEST(CommandTable, RulesNameKeysAndFlagsTheCommandHas) {
  for (const Entry& e : all_commands()) {
    for (const Rule& rule : e.command->rules) {
      if (rule.kind == RuleKind::RequirePresent || rule.kind == RuleKind::RequireNonEmptyArray) {
        bool written = false;
        for (const FlagSpec& flag : e.command->flags) written = written || flag_json_key(flag) == rule.key;
        EXPECT_TRUE(written) << e.label << ": no flag writes `" << rule.key << "`";
      }
      if (rule.kind == RuleKind::MergeFlag) {
        bool found = false;
        for (const FlagSpec& flag : e.command->flags) found = found || flag.name == rule.flag;
        EXPECT_TRUE(found) << e.label << ": no flag --" << rule.flag;
      }
    }
  }
}

// Where the command line holds a body to a row's one-of, the generic assembly checks it (an
// assembler of the row's own would skip it), and its message names two members and the flags
// that write them.
TEST(CommandTable, AOneOfTheCommandLineChecksCanBeWorded) {
  for (const Entry& e : all_commands()) {
    const OneOf& one_of = e.command->one_of;
    if (!one_of.command_line) continue;
    SCOPED_TRACE(e.label);
    EXPECT_EQ(e.command->assemble, nullptr);
    EXPECT_EQ(one_of.members.size(), 2u);
    for (const std::string_view member : one_of.members) {
      bool written = false;
      for (const FlagSpec& flag : e.command->flags) written = written || flag_json_key(flag) == member;
      EXPECT_TRUE(written) << "no flag writes `" << member << "`";
    }
  }
}

TEST(CommandTable, PlaceholderKeyAndActionFollowFromTheName) {
  struct Case {
    FlagSpec flag;
    const char* placeholder;
    const char* key;
  };
  const Case cases[] = {
      {{.name = "env-id"}, "ENV_ID", "envId"},
      {{.name = "id"}, "ID", "id"},
      {{.name = "is-cloud-phone-proxy", .placeholder = kBoolWords}, "true|false", "isCloudPhoneProxy"},
      {{.name = "indexed-db", .json_key = "indexedDB"}, "INDEXED_DB", "indexedDB"},
      {{.name = "ua", .written = Written::ByRule}, "UA", "ua"},  // a rule still finds the key
      {{.name = "file", .written = Written::Never}, "FILE", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(flag_placeholder(c.flag), c.placeholder) << c.flag.name;
    EXPECT_EQ(flag_json_key(c.flag), c.key) << c.flag.name;
  }
  EXPECT_EQ(command_action(CommandSpec{.name = "create-once-task"}), "CreateOnceTask");
  EXPECT_EQ(command_action(CommandSpec{.name = "list"}), "List");
}

// A flag that carries a credential is marked secret (wiped from argv, redacted by --dry-run): a
// password, a token, a secret, or a key that is not a search term.
TEST(CommandTable, CredentialFlagsAreSecret) {
  const auto holds_credential = [](std::string_view name) {
    for (const std::string_view word : {"password", "passwd", "token", "secret", "credential"}) {
      if (name.find(word) != std::string_view::npos) return true;
    }
    return name.ends_with("-key") && name != "search-key";
  };
  std::vector<Entry> entries = all_commands();
  const CommandSpec globals{.name = "(global)", .flags = global_options()};
  entries.push_back({"(global)", &globals});
  for (const Entry& e : entries) {
    for (const FlagSpec& flag : e.command->flags) {
      EXPECT_EQ(flag.secret, holds_credential(flag.name)) << e.label << " --" << flag.name;
    }
  }
}

// What a flag's value is, completion and the tools read from its row alone; the names follow a
// convention, and a row named by it but left unmarked (or marked against its kind) is a slip:
// no file names offered, an identifier rounded by a client, a port left unbounded, a page size
// the cut note does not mention.
TEST(CommandTable, ValuesNamedForWhatTheyAreAreMarkedSo) {
  const auto integer = [](FlagKind kind) {
    return kind == FlagKind::U8 || kind == FlagKind::U16 || kind == FlagKind::U32 || kind == FlagKind::U64 ||
           kind == FlagKind::U8List || kind == FlagKind::U64List;
  };
  const auto named_path = [](const FlagSpec& flag) {
    return flag.kind == FlagKind::Text &&
           (flag.name == "file" || flag.name.ends_with("-file") || flag.name.ends_with("-path") ||
            flag.placeholder == "FILE" || flag.placeholder == "PATH");
  };
  const auto named_identifier = [](const FlagSpec& flag) {
    const std::string_view n = flag.name;
    return (flag.kind == FlagKind::U64 || flag.kind == FlagKind::U64List) &&
           (n == "id" || n == "ids" || n.ends_with("-id") || n.ends_with("-ids"));
  };
  const auto named_page = [](const FlagSpec& flag) {
    const std::string key = flag_json_key(flag);
    return key.starts_with("page") || key == "limit" || key == "offset";
  };
  std::vector<Entry> entries = all_commands();
  const CommandSpec globals{.name = "(global)", .flags = global_options()};
  entries.push_back({"(global)", &globals});
  for (const Entry& e : entries) {
    for (const std::span<const FlagSpec> rows : {e.command->flags, e.command->tool.body_members}) {
      for (const FlagSpec& flag : rows) {
        SCOPED_TRACE(e.label + " --" + std::string(flag.name));
        EXPECT_EQ(value_is(flag, ValueIs::path), named_path(flag));
        EXPECT_EQ(value_is(flag, ValueIs::identifier), named_identifier(flag));
        EXPECT_EQ(value_is(flag, ValueIs::port), integer(flag.kind) && flag.name.ends_with("port"));
        EXPECT_EQ(value_is(flag, ValueIs::page), named_page(flag));
        if (value_is(flag, ValueIs::page)) {
          EXPECT_TRUE(integer(flag.kind));
          EXPECT_FALSE(value_is(flag, ValueIs::filter)) << "a page is no filter";
        }
      }
    }
  }
}

}  // namespace
}  // namespace qv::command_table_test
