#include "qv_cli/failure_words.hpp"

#include <cstring>
#include <variant>

#include "cli/command_table.hpp"
#include "common/escape.hpp"
#include "common/json_error.hpp"
#include "common/json_text.hpp"
#include "qv_cli/request_failure_words.hpp"

namespace qv {

namespace {

std::string backticked(const std::string& member) { return "`" + member + "`"; }

// "--env-id/-i": the first flag of the running command that writes the member.
std::optional<std::string> flag_words(const BodyFailure& body, const std::string& member, bool short_name) {
  const auto flags = body.flags_for(member);
  if (flags.empty()) return std::nullopt;
  std::string words = "--" + std::string(flags.front()->name);
  if (short_name && flags.front()->short_name != 0) words += std::string("/-") + flags.front()->short_name;
  return words;
}

// The shape of the value a flag takes, shown after it where a check is about kinds.
std::string_view value_shape(MemberKind kind) { return kind == MemberKind::boolean ? "true|false" : "..."; }

std::string_view kind_words(MemberKind kind) {
  switch (kind) {
    case MemberKind::boolean: return "a boolean";
    case MemberKind::array: return "an array";
    case MemberKind::non_empty_array: return "a non-empty array";
    case MemberKind::path_id: return "a string or number";
    case MemberKind::any: break;
  }
  return "given";
}

std::string body_words(const BodyFailure& body) {
  using Check = BodyFailure::Check;
  using Hint = BodyFailure::Hint;
  const std::string& label = body.label;
  if (body.check == Check::not_object) return label + " payload must be a JSON object";
  if (body.check == Check::both_of) {
    return label + " accepts exactly one of " + backticked(body.members.at(0)) + " or " +
           backticked(body.members.at(1)) + "; do not pass both";
  }
  if (body.check == Check::none_of) {
    const std::string either = backticked(body.members.at(0)) + " or " + backticked(body.members.at(1));
    if (body.exactly_one) {
      return label + " requires exactly one of " + either + "; pass " +
             flag_words(body, body.members[0], false).value_or("") + "/" +
             flag_words(body, body.members[1], false).value_or("") + " or include it in --json-data";
    }
    return label + " requires one of " + either + "; pass " + flag_words(body, body.members[0], true).value_or("") +
           " or " + flag_words(body, body.members[1], true).value_or("") + ", or include one of them in --json-data";
  }
  const std::string& member = body.members.at(0);
  std::string words = label + " requires " + backticked(member);
  // A kind check says the kind; a presence rule only asks for the member.
  if (body.check == Check::wrong_kind) {
    words += " to be ";
    words += kind_words(body.expected);
    if (body.hint == Hint::any_flag) return words;
  }
  switch (body.hint) {
    case Hint::any_flag: return words + "; pass the CLI flag or include it in --json-data";
    case Hint::with_value:
      return words + "; pass " + flag_words(body, member, false).value_or("") + " " +
             std::string(value_shape(body.expected)) + " or include it in --json-data";
    case Hint::flags: break;
  }
  if (const auto flag = flag_words(body, member, true))
    return words + "; pass " + *flag + " or include it in --json-data";
  return words + "; pass it in --json-data";  // no flag writes the key (the table test forbids this)
}

struct Words {
  std::string operator()(const BodyFailure& body) const { return body_words(body); }
  std::string operator()(const InvalidJson& json) const {
    return std::string("invalid JSON for ") + (json.source == JsonOrigin::file ? "--json-file" : "--json-data") + ": " +
           json_error_description(json.error);
  }
  std::string operator()(const UnreadableJsonFile& file) const {
    return "cannot read --json-file '" + escape_controls(file.path) + "': " + std::strerror(file.os_error);
  }
  std::string operator()(const Refusal& refusal) const { return std::string(refusal.command->refusal); }
  std::string operator()(const NoPort&) const { return std::string(kPortNotFoundMessage); }
  std::string operator()(const RequestFailure& request) const { return request_failure_words(request); }
  std::string operator()(const Inconsistency& inconsistency) const { return "internal error: " + inconsistency.what; }
};

}  // namespace

std::string command_line_words(const Failure& failure) { return std::visit(Words{}, failure.fact); }

std::string failure_object(std::string_view message) {
  return R"({"error":true,"message":)" + json_string(message) + "}";
}

}  // namespace qv
