/*
 * Gives tests one small command tree, built on the first call and shared by reference after that,
 * whose static arrays live as long as the root that refers to them.
 */
#pragma once
// A small command tree with a hidden option at the root and in a subcommand, and a hidden alias.
#include <array>

#include "cli/command_table.hpp"
#include "commands/command_tree.hpp"

namespace qvtest {

inline const qv::CommandSpec& hidden_tree() {
  using qv::CommandSpec;
  using qv::FlagSpec;
  // The man page test looks for secret's help text word for word, and the completion test expects
  // true and false after --old-mode.
  static constexpr std::array kThingFlags = {
      FlagSpec{.name = "mode", .placeholder = "true|false", .kind = qv::FlagKind::Bool, .hidden_alias = "old-mode"},
      FlagSpec{.name = "secret", .placeholder = "SECRET", .help = "Kept out of sight", .hidden = true},
      FlagSpec{.name = "name", .placeholder = "NAME"},
  };
  static constexpr std::array kRootFlags = {
      FlagSpec{.name = "trace-file", .placeholder = "TRACE_FILE", .hidden = true},
  };
  // The man page test reaches this command as subcommands[0], so it has to stay first.
  static const std::array kThing = {CommandSpec{.name = "thing", .about = "A thing", .flags = kThingFlags}};
  static const CommandSpec root{.name = "qv-cli",
                                .about = "A tool",
                                .flags = kRootFlags,
                                .subcommands = kThing,
                                .program = {.options = qv::global_options()}};
  return root;
}

}  // namespace qvtest
