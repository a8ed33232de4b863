#include "cli/parser.hpp"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "cli/flag_value.hpp"
#include "cli/help.hpp"
#include "common/utf8.hpp"

namespace qv {

std::string Invocation::key() const {
  if (!has_subcommand()) return std::string(group->name);
  return std::string(group->name) + "." + std::string(command->name);
}

std::string Invocation::label() const {
  if (!has_subcommand()) return std::string(group->name);
  return std::string(group->name) + " " + std::string(command->name);
}

namespace {

// What one command level collected; globals by index into the root's options.
struct Level {
  const CommandSpec* command;
  std::vector<std::optional<Json>> globals;
  FlagValues own;
};

std::optional<std::size_t> find_flag(std::span<const FlagSpec> flags, std::string_view name) {
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (flags[i].name == name || (!flags[i].hidden_alias.empty() && flags[i].hidden_alias == name)) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> find_short(std::span<const FlagSpec> flags, char c) {
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (flags[i].short_name == c) return i;
  }
  return std::nullopt;
}

const CommandSpec* find_subcommand(const CommandSpec& group, std::string_view name) {
  for (const CommandSpec& sub : group.subcommands) {
    if (sub.name == name) return &sub;
  }
  return nullptr;
}

// Edit distance, for the "did you mean" tip after a mistyped name.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The closest candidate within two edits, if any.
std::optional<std::string_view> closest(std::string_view typed, const std::vector<std::string_view>& candidates) {
  std::optional<std::string_view> best;
  std::size_t best_distance = 3;
  for (std::string_view candidate : candidates) {
    const std::size_t d = edit_distance(typed, candidate);
    if (d < best_distance) {
      best = candidate;
      best_distance = d;
    }
  }
  return best;
}

std::string flag_display(const FlagSpec& flag) {
  if (flag.kind == FlagKind::Switch) return "--" + std::string(flag.name);
  return "--" + std::string(flag.name) + " <" + flag_placeholder(flag) + ">";
}

// The names a "did you mean" tip may offer: hidden options never.
void add_tip_names(std::vector<std::string_view>& names, std::span<const FlagSpec> flags) {
  for (const FlagSpec& f : flags) {
    if (!f.hidden) names.push_back(f.name);
  }
}

// The pairs of global options that may not both be given, in row order, as indexes into the
// root's options: the row that states the exclusion, then the row it names. A name no row has
// excludes nothing (a table test keeps every name known).
std::vector<std::pair<std::size_t, std::size_t>> exclusions(const CommandSpec& root) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  const std::span<const FlagSpec> globals = root.program.options;
  for (std::size_t g = 0; g < globals.size(); ++g) {
    for (const std::string_view name : globals[g].option.excludes) {
      if (const std::optional<std::size_t> other = global_option_named(root, name)) out.emplace_back(g, *other);
    }
  }
  return out;
}

class Parser {
 public:
  Parser(std::span<const std::string_view> args, std::string_view program, const CommandSpec& root,
         const GivenOptions* outer = nullptr)
      : args_(args),
        program_(decode_utf8_lossy(program)),
        outer_(outer),
        root_(root),
        plain_(root.program.plain_usage),
        exclusions_(exclusions(root)) {
    push(root);
  }

  // A batch line: global options at the root and no command.
  std::variant<BatchLine, Display> run_batch_line() {
    batch_line_ = true;
    ParseResult parsed = run();
    if (Display* display = std::get_if<Display>(&parsed)) return std::move(*display);
    return std::move(batch_line_result_);
  }

  // Words before a cursor: how far they take the parser, and what it would accept next.
  PartialParse partial() {
    partial_ = true;
    PartialParse out;
    for (const std::string_view arg : args_) {
      if (!is_valid_utf8(arg)) return refused();
    }
    while (pos_ < args_.size()) {
      const std::string_view arg = args_[pos_++];
      if (!help_path_.empty()) {  // `help a b`: only command names follow
        const CommandSpec* sub = help_path_.back()->is_group() ? find_subcommand(*help_path_.back(), arg) : nullptr;
        if (sub == nullptr) return refused();
        help_path_.push_back(sub);
        continue;
      }
      if (step(arg)) return refused();
    }
    // A batch line takes no command, nor anything after its options; the value of a batch-only
    // option the cursor stands after is still one.
    if (gives_batch_options() && !(awaiting_ != nullptr && is_batch_option(*awaiting_))) return refused();
    if (gives_exclusive_pair()) return refused();  // refused whatever follows
    out.options = open_options();
    if (awaiting_ != nullptr && std::find(out.options.begin(), out.options.end(), awaiting_) == out.options.end()) {
      return refused();  // given here already: its next value would be refused
    }
    out.awaiting = awaiting_;
    out.after_help = !help_path_.empty();
    out.path = out.after_help ? help_path_ : path_;
    return out;
  }

  ParseResult run() {
    if (args_.empty() && current().is_group()) return Display{render_help(path_, program_), true, Exit::usage};
    for (const std::string_view arg : args_) {
      if (plain_ == nullptr && !is_valid_utf8(arg)) {
        return usage_error("invalid UTF-8 was detected in one or more arguments");
      }
    }
    while (pos_ < args_.size()) {
      if (std::optional<ParseResult> stop = step(args_[pos_++])) return std::move(*stop);
    }
    if (batch_line_) return finish_batch_line();
    if (current().is_group()) {
      // An option that tunes a batch, on a line that runs none, is the mistake to name, command or not.
      if (gives_batch_options(BatchOnly::Tunes)) {
        ParseResult refused = finish();
        if (std::holds_alternative<Display>(refused)) return refused;
      }
      return Display{"error: a subcommand is required but one was not provided\n\n" + render_help(path_, program_),
                     true, Exit::usage, "a subcommand is required but one was not provided"};
    }
    return finish();
  }

 private:
  const CommandSpec& current() const { return *levels_.back().command; }

  void push(const CommandSpec& command) {
    levels_.push_back(Level{&command, std::vector<std::optional<Json>>(root_.program.options.size()),
                            FlagValues{std::vector<std::optional<Json>>(command.flags.size())}});
    path_.push_back(&command);
  }

  Display usage_error(const std::string& message, const std::string& tip = {}) const {
    if (plain_ != nullptr) return plain_usage_error(message);
    return Display{"error: " + message + "\n" + tip + "For more information, try '" +
                       command_path_text(path_, program_) + " --help'.\n",
                   true, Exit::usage, message};
  }

  Display help() const {
    return Display{plain_ != nullptr ? plain_->help(root_) : render_help(path_, program_), false, Exit::ok};
  }

  Display version() const { return Display{render_version(program_, root_.program.version), false, Exit::ok}; }

  const FlagSpec& batch_runner() const { return root_.program.options[*batch_option(root_)]; }

  std::string refused_beside_command(const FlagSpec& runner) const {
    return "the argument '" + flag_display(runner) + "' cannot be used with a command";
  }

  // An option as messages name it.
  std::string shown(const FlagSpec& flag) const {
    return plain_ != nullptr ? "--" + std::string(flag.name) : flag_display(flag);
  }

  // One word: an option, or a command name (anything else is refused there).
  std::optional<ParseResult> step(std::string_view arg) {
    // Plain: "--" is an option without a name, unknown like any other.
    if ((arg.size() > 2 || plain_ != nullptr) && arg.starts_with("--")) return long_option(arg.substr(2));
    if (arg.size() > 1 && arg[0] == '-' && arg != "--") return short_option(arg);
    return word(arg);
  }

  std::optional<ParseResult> long_option(std::string_view body) {
    const std::size_t eq = body.find('=');
    const std::string_view name = body.substr(0, eq);
    std::optional<std::string_view> inline_value;
    if (eq != std::string_view::npos) inline_value = body.substr(eq + 1);

    if (name == "help" && !inline_value) return ParseResult{help()};
    if (name == "version" && !inline_value && levels_.size() == 1) {
      return ParseResult{version()};
    }
    const std::span<const FlagSpec> own = current().flags;
    if (auto i = find_flag(own, name)) return take(own[*i], *i, false, inline_value);
    if (auto g = global_option_named(root_, name)) {
      return take(root_.program.options[*g], *g, true, inline_value);
    }
    if (plain_ != nullptr) return ParseResult{usage_error("unexpected argument '--" + std::string(body) + "' found")};
    std::vector<std::string_view> known;
    add_tip_names(known, own);
    add_tip_names(known, root_.program.options);
    std::string tip;
    if (auto near = closest(name, known)) tip = "  tip: a similar argument exists: '--" + std::string(*near) + "'\n";
    return ParseResult{usage_error("unexpected argument '--" + std::string(name) + "' found", tip)};
  }

  std::optional<ParseResult> short_option(std::string_view arg) {
    const char c = arg[1];
    const std::string_view rest = arg.substr(2);
    if (rest.empty() && c == 'h') return ParseResult{help()};
    if (rest.empty() && c == 'V' && levels_.size() == 1) {
      return ParseResult{version()};
    }
    const std::span<const FlagSpec> own = current().flags;
    if (auto i = find_short(own, c)) {
      std::optional<std::string_view> attached;
      if (!rest.empty()) attached = rest;  // -iVALUE
      return take(own[*i], *i, false, attached);
    }
    if (plain_ != nullptr) return ParseResult{usage_error("unexpected argument '" + std::string(arg) + "'")};
    // Quoted whole: the first letter may be several bytes ("-é").
    const std::string letter(first_character(arg.substr(1)));
    return ParseResult{usage_error("unexpected argument '-" + letter + "' found")};
  }

  std::optional<ParseResult> word(std::string_view arg) {
    if (batch_line_) return ParseResult{usage_error(refused_beside_command(batch_runner()))};
    Level& level = levels_.back();
    if (level.command->is_group()) {
      if (arg == "help" && partial_) {
        help_path_ = path_;
        return std::nullopt;
      }
      if (arg == "help") return help_subcommand();
      if (const CommandSpec* sub = find_subcommand(*level.command, arg)) {
        push(*sub);
        return std::nullopt;
      }
      std::vector<std::string_view> known;
      for (const CommandSpec& sub : level.command->subcommands) known.push_back(sub.name);
      std::string tip;
      if (auto near = closest(arg, known)) tip = "  tip: a similar subcommand exists: '" + std::string(*near) + "'\n";
      return ParseResult{usage_error("unrecognized subcommand '" + std::string(arg) + "'", tip)};
    }
    return ParseResult{usage_error("unexpected argument '" + std::string(arg) + (plain_ != nullptr ? "'" : "' found"))};
  }

  // `help a b` prints what `a b --help` prints, from the current level down.
  ParseResult help_subcommand() {
    std::vector<const CommandSpec*> path = path_;
    while (pos_ < args_.size()) {
      const std::string_view name = args_[pos_++];
      const CommandSpec* sub = path.back()->is_group() ? find_subcommand(*path.back(), name) : nullptr;
      if (sub == nullptr) return usage_error("unrecognized subcommand '" + std::string(name) + "'");
      path.push_back(sub);
    }
    return Display{render_help(path, program_), false, Exit::ok};
  }

  // One flag occurrence: its value (inline, attached or the next word), checked and stored.
  std::optional<ParseResult> take(const FlagSpec& flag, std::size_t index, bool is_global,
                                  std::optional<std::string_view> value) {
    if (flag.kind == FlagKind::Switch) {
      if (value) {
        return ParseResult{usage_error("unexpected value '" + std::string(*value) + "' for '" + shown(flag) +
                                       (plain_ != nullptr ? "'" : "' found; no more were expected"))};
      }
      value = "";  // a switch never takes the next word
    } else if (!value) {
      // A following word that starts with '-' is never a value; a lone "-" is, unless plain.
      if (pos_ < args_.size() && ((args_[pos_] == "-" && plain_ == nullptr) || !args_[pos_].starts_with("-"))) {
        value = args_[pos_++];
      } else if (partial_ && pos_ == args_.size()) {
        awaiting_ = &flag;  // its value is the word at the cursor
        return std::nullopt;
      } else {
        return ParseResult{usage_error("a value is required for '" + shown(flag) + "' but none was supplied")};
      }
    }
    Result<Json> parsed = parse_flag_value(flag, *value);
    if (!parsed) {
      return ParseResult{usage_error("invalid value '" + std::string(*value) + "' for '" + shown(flag) +
                                     (plain_ != nullptr ? "'" : "': " + parsed.error()))};
    }
    Level& level = levels_.back();
    if (!is_global) {
      if (auto g = global_option_named(root_, flag.name)) {
        is_global = true;
        index = *g;
      }
    }
    // The view points into argv: the entry point overwrites it there once the run has its copy.
    if (flag.secret || (is_global && root_.program.options[index].secret)) secret_values_.push_back(*value);
    std::optional<Json>& slot = is_global ? level.globals[index] : level.own.values[index];
    if (is_list_kind(flag.kind)) {
      if (!slot) slot = Json::array();
      slot->push_back(std::move(parsed.value()));
      return std::nullopt;
    }
    if (slot && plain_ == nullptr) {
      return ParseResult{usage_error("the argument '" + flag_display(flag) + "' cannot be used multiple times")};
    }
    slot = std::move(parsed.value());
    return std::nullopt;
  }

  ParseResult finish() {
    const std::span<const FlagSpec> globals = root_.program.options;
    std::vector<const Json*> winner(globals.size());
    if (outer_ != nullptr) {  // the batch line's options: a level above the root
      for (std::size_t g = 0; g < globals.size() && g < outer_->size(); ++g) {
        if ((*outer_)[g]) winner[g] = &*(*outer_)[g];
      }
    }
    for (const Level& level : levels_) {  // deeper levels overwrite shallower ones
      for (std::size_t g = 0; g < globals.size(); ++g) {
        if (level.globals[g]) winner[g] = &*level.globals[g];
      }
    }
    // Options nobody gave take the table's default. Sized once: `winner` points into it.
    std::vector<std::optional<Json>> defaults(globals.size());
    for (std::size_t g = 0; g < globals.size(); ++g) {
      if (winner[g] || globals[g].default_value.empty()) continue;
      Result<Json> value = parse_flag_value(globals[g], globals[g].default_value);
      if (!value) return usage_error("internal error: bad default for '" + flag_display(globals[g]) + "'");
      defaults[g] = std::move(value.value());
      winner[g] = &*defaults[g];
    }
    Invocation inv;
    inv.option_values.resize(globals.size());
    for (std::size_t g = 0; g < globals.size(); ++g) {
      if (winner[g] != nullptr) inv.option_values[g] = *winner[g];
    }
    for (const auto& [g, other] : exclusions_) {
      if (given_anywhere(g) && given_anywhere(other)) {
        return usage_error((plain_ != nullptr ? "'" : "the argument '") + shown(globals[g]) +
                           "' cannot be used with '" + shown(globals[other]) + "'");
      }
    }
    if (!batch_line_) {
      // Given at a level or by the batch line above; a default filled in is not given.
      const auto first_given = [&](BatchOnly batch) -> const FlagSpec* {
        for (std::size_t g = 0; g < globals.size(); ++g) {
          if (globals[g].option.batch == batch && winner[g] != nullptr && !defaults[g]) return &globals[g];
        }
        return nullptr;
      };
      if (const FlagSpec* runner = first_given(BatchOnly::Runs)) return usage_error(refused_beside_command(*runner));
      if (const FlagSpec* tuning = first_given(BatchOnly::Tunes)) {
        return usage_error("the argument '" + flag_display(*tuning) + "' can only be used with '" +
                           flag_display(batch_runner()) + "'");
      }
    }
    inv.secret_values = std::move(secret_values_);
    if (batch_line_) return inv;  // no command: finish_batch_line takes the options from here

    inv.group = levels_[levels_.size() > 1 ? 1 : 0].command;  // a root that runs itself is both
    inv.command = levels_.back().command;
    inv.flags = std::move(levels_.back().own);
    // Flags shared with a global option take its final value, from whichever level gave it.
    for (std::size_t i = 0; i < inv.command->flags.size(); ++i) {
      if (auto g = global_option_named(root_, inv.command->flags[i].name)) {
        if (winner[*g]) inv.flags.values[i] = *winner[*g];
      }
    }
    if (levels_.size() == 1) inv.options = std::move(levels_[0].globals);  // `winner` is done with
    return inv;
  }

  // The batch line's options as an invocation without a command, checked for what a batch
  // cannot take: a body for every item (each item gives its own).
  ParseResult finish_batch_line() {
    ParseResult parsed = finish();
    if (std::holds_alternative<Display>(parsed)) return parsed;
    Invocation& inv = std::get<Invocation>(parsed);
    const std::span<const FlagSpec> globals = root_.program.options;
    for (std::size_t g = 0; g < globals.size(); ++g) {
      if (globals[g].option.body_source && levels_[0].globals[g]) {
        return usage_error("the argument '" + flag_display(globals[g]) + "' cannot be used with '" +
                           flag_display(batch_runner()) + "'");
      }
    }
    batch_line_result_.option_values = std::move(inv.option_values);
    batch_line_result_.secret_values = std::move(inv.secret_values);
    batch_line_result_.given = std::move(levels_[0].globals);
    for (std::size_t g = 0; g < globals.size(); ++g) {
      if (globals[g].option.batch != BatchOnly::No) batch_line_result_.given[g].reset();
    }
    return parsed;
  }

  static PartialParse refused() { return PartialParse{.refused = true}; }

  // Whether any level gave the global option `g`.
  bool given_anywhere(std::size_t g) const {
    return std::any_of(levels_.begin(), levels_.end(), [&](const Level& l) { return l.globals[g].has_value(); });
  }

  // Whether both options of an exclusive pair were given, at whatever levels.
  bool gives_exclusive_pair() const {
    return std::any_of(exclusions_.begin(), exclusions_.end(),
                       [&](const auto& pair) { return given_anywhere(pair.first) && given_anywhere(pair.second); });
  }

  // Whether a level gave an option of a batch line (of the one kind, when asked).
  bool gives_batch_options(std::optional<BatchOnly> kind = std::nullopt) const {
    const std::span<const FlagSpec> globals = root_.program.options;
    for (std::size_t g = 0; g < globals.size(); ++g) {
      const BatchOnly batch = globals[g].option.batch;
      if (batch != BatchOnly::No && (!kind || batch == *kind) && given_anywhere(g)) return true;
    }
    return false;
  }
  bool is_batch_option(const FlagSpec& flag) const {
    const std::optional<std::size_t> g = global_option_named(root_, flag.name);
    return g && root_.program.options[*g].option.batch != BatchOnly::No;
  }

  // The options the next word may give at the level reached, in help order: the command's own
  // flags, then the global options it does not declare itself. One given here already is left
  // out unless it is repeatable, and so is one that excludes an option given at any level.
  std::vector<const FlagSpec*> open_options() const {
    const Level& level = levels_.back();
    const std::span<const FlagSpec> globals = root_.program.options;
    std::vector<const FlagSpec*> out;
    const std::span<const FlagSpec> own = level.command->flags;
    for (std::size_t i = 0; i < own.size(); ++i) {
      const std::optional<std::size_t> g = global_option_named(root_, own[i].name);
      const bool given = g ? level.globals[*g].has_value() : level.own.values[i].has_value();
      if (!given || is_list_kind(own[i].kind)) out.push_back(&own[i]);
    }
    for (std::size_t g = 0; g < globals.size(); ++g) {
      if (declares_global(root_, *level.command, globals[g])) continue;  // the command's own row stands for it
      if (level.globals[g] && !is_list_kind(globals[g].kind)) continue;
      const bool excluded = std::any_of(exclusions_.begin(), exclusions_.end(), [&](const auto& pair) {
        return (pair.first == g && given_anywhere(pair.second)) || (pair.second == g && given_anywhere(pair.first));
      });
      if (!excluded) out.push_back(&globals[g]);
    }
    return out;
  }

  std::span<const std::string_view> args_;
  bool partial_ = false;                       // parse_partial: words before a cursor
  const FlagSpec* awaiting_ = nullptr;         // partial: the last word's option still wants its value
  std::vector<const CommandSpec*> help_path_;  // partial: after `help`, where its names lead
  std::string program_;                        // the name as invoked, which no check made UTF-8: decoded lossily
  const GivenOptions* outer_ = nullptr;        // a batch line's options, for one of its items
  const CommandSpec& root_;
  const PlainUsage* plain_ = nullptr;  // the root's plain conventions, if it keeps them
  std::vector<std::pair<std::size_t, std::size_t>> exclusions_;
  bool batch_line_ = false;
  BatchLine batch_line_result_;
  std::size_t pos_ = 0;
  std::vector<Level> levels_;
  std::vector<const CommandSpec*> path_;
  std::vector<std::string_view> secret_values_;
};

}  // namespace

PartialParse parse_partial(std::span<const std::string_view> words, const CommandSpec& root) {
  return Parser(words, root.name, root).partial();
}

ParseResult parse_command_line(std::span<const std::string_view> args, std::string_view program,
                               const CommandSpec& root, const GivenOptions* outer) {
  return Parser(args, program, root, outer).run();
}

Display plain_usage_error(const std::string& message) {
  return Display{"error: " + message + "\n\nFor more information, try '--help'.\n", true, Exit::usage, message};
}

bool is_batch_word(const CommandSpec& root, std::string_view word) {
  const std::optional<std::size_t> g = batch_option(root);
  if (!g) return false;
  const std::string option = "--" + std::string(root.program.options[*g].name);
  return word == option || (word.starts_with(option) && word.substr(option.size()).starts_with('='));
}

std::optional<std::variant<BatchLine, Display>> parse_batch_line(std::span<const std::string_view> args,
                                                                 std::string_view program, const CommandSpec& root) {
  if (std::none_of(args.begin(), args.end(), [&](std::string_view word) { return is_batch_word(root, word); })) {
    return std::nullopt;
  }
  return Parser(args, program, root).run_batch_line();
}

}  // namespace qv
