#include "cli/completion.hpp"

#include "cli/help.hpp"
#include "cli/parser.hpp"

namespace qv {

namespace {

class Answer {
 public:
  explicit Answer(std::string_view typed) : typed_(typed) {}

  // Offered when it continues what is typed.
  void offer(std::string word, std::string_view help) {
    if (word.starts_with(typed_)) out_.candidates.push_back({std::move(word), std::string(help)});
  }

  Completion& result() { return out_; }

 private:
  std::string_view typed_;
  Completion out_;
};

// The value of `flag`, typed so far as `typed`, written after `prefix` in the same word.
Completion values(const FlagSpec& flag, std::string_view typed, std::string_view prefix) {
  Answer answer(typed);
  if (flag.kind == FlagKind::Bool) {
    answer.offer("true", {});
    answer.offer("false", {});
  }
  Completion& out = answer.result();
  out.files = value_is(flag, ValueIs::path);
  if (!out.candidates.empty() || out.files) out.value_prefix = std::string(prefix);
  return out;
}

const FlagSpec* find_long(const PartialParse& at, std::string_view name) {
  for (const FlagSpec* flag : at.options) {
    if (flag->name == name || (!flag->hidden_alias.empty() && flag->hidden_alias == name)) return flag;
  }
  return nullptr;
}

const FlagSpec* find_short(const PartialParse& at, char c) {
  for (const FlagSpec* flag : at.options) {
    if (flag->short_name == c) return flag;
  }
  return nullptr;
}

// An option word at the cursor: its name so far, or its value after '=' or an attached short.
Completion option_word(const PartialParse& at, std::string_view typed) {
  if (typed.starts_with("--")) {
    if (const std::size_t eq = typed.find('='); eq != std::string_view::npos) {
      const FlagSpec* flag = find_long(at, typed.substr(2, eq - 2));
      if (flag == nullptr || flag->kind == FlagKind::Switch) return {};  // unknown, given already, or no value
      return values(*flag, typed.substr(eq + 1), typed.substr(0, eq + 1));
    }
  } else if (typed.size() > 2) {  // -xVALUE
    const FlagSpec* flag = find_short(at, typed[1]);
    if (flag == nullptr || flag->kind == FlagKind::Switch) return {};
    return values(*flag, typed.substr(2), typed.substr(0, 2));
  }
  const bool shorts = typed.starts_with("-") && !typed.starts_with("--");
  const bool is_root = at.path.size() == 1;
  Answer answer(typed);
  for (const FlagSpec* flag : at.options) {
    if (flag->hidden) continue;
    answer.offer("--" + std::string(flag->name), flag->help);
    if (shorts && flag->short_name != 0) answer.offer(std::string("-") + flag->short_name, flag->help);
  }
  answer.offer("--help", kHelpOptionAbout);
  if (shorts) answer.offer("-h", kHelpOptionAbout);
  if (is_root) {
    answer.offer("--version", kVersionOptionAbout);
    if (shorts) answer.offer("-V", kVersionOptionAbout);
  }
  return std::move(answer.result());
}

}  // namespace

Completion complete(std::span<const std::string_view> words, std::size_t index, const CommandSpec& root) {
  if (index > words.size()) return {};
  const std::string_view typed = index < words.size() ? words[index] : std::string_view();
  const PartialParse at = parse_partial(words.first(index), root);
  if (at.refused) return {};
  // A word starting with '-' is never a value, so after an option that wants one the parser
  // would refuse it: nothing to offer but the value ("-" is a value: standard input).
  const bool dashed = typed.starts_with("-") && typed != "-";
  if (at.awaiting != nullptr) return dashed ? Completion{} : values(*at.awaiting, typed, {});
  const CommandSpec& command = *at.path.back();
  if (at.after_help) {
    Answer answer(typed);
    for (const CommandSpec& sub : command.subcommands) answer.offer(std::string(sub.name), sub.about);
    return std::move(answer.result());
  }
  if (dashed || (typed.empty() && !command.is_group()) || typed == "-") return option_word(at, typed);
  if (!command.is_group()) return {};  // a leaf takes no words but options and their values
  Answer answer(typed);
  for (const CommandSpec& sub : command.subcommands) answer.offer(std::string(sub.name), sub.about);
  answer.offer("help", kHelpCommandAbout);
  return std::move(answer.result());
}

std::string completion_text(const Completion& completion) {
  std::string out = ":";
  if (completion.files) out += "files";
  if (!completion.value_prefix.empty()) {
    if (completion.files) out += ' ';
    out += "prefix=" + completion.value_prefix;
  }
  out += '\n';
  for (const Candidate& candidate : completion.candidates) {
    out += candidate.word;
    if (!candidate.help.empty()) {
      out += '\t';
      for (const char c : candidate.help) out += (c == '\n' || c == '\t') ? ' ' : c;
    }
    out += '\n';
  }
  return out;
}

}  // namespace qv
