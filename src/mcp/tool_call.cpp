#include "mcp/tool_call.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/parser.hpp"
#include "commands/command_tree.hpp"
#include "common/json_text.hpp"
#include "common/utf8.hpp"
#include "engine/outcome.hpp"
#include "mcp/failure_words_for_model.hpp"
#include "mcp/key_mask.hpp"
#include "mcp/result_budget.hpp"
#include "mcp/rounded_numbers.hpp"

namespace qv::mcp {

namespace {

Json text_content(std::string text) { return {{"type", "text"}, {"text", std::move(text)}}; }

// A member that the command writes always (null when its flag is absent) would lose the value
// an argument gives it, since flags win over --json-data: the argument plays the flag's part
// instead, so its value goes out. Every other body is byte for byte the one-shot command's.
void keep_always_written_members(Invocation& inv, const Json& arguments) {
  if (!arguments.is_object()) return;
  const auto& flags = inv.command->flags;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (flags[i].written != Written::Always) continue;
    if (const auto given = arguments.find(flag_json_key(flags[i])); given != arguments.end()) {
      inv.flags.values[i] = *given;
    }
  }
}

// The tool's arguments that ask for a smaller answer, as their rows say: its paging members,
// then the members that filter a listing; in the order its schema lists them.
void narrowing_arguments(const Tool& tool, std::vector<std::string>& paging, std::vector<std::string>& filters) {
  const Json* properties = nullptr;
  if (const auto schema = tool.definition.find("inputSchema"); schema != tool.definition.end()) {
    if (const auto found = schema->find("properties"); found != schema->end() && found->is_object()) {
      properties = &*found;
    }
  }
  if (properties == nullptr) return;
  for (const auto& member : properties->items()) {
    const std::string& name = member.key();
    const FlagSpec* flag = member_flag(*tool.command, name);
    if (flag == nullptr) continue;
    if (value_is(*flag, ValueIs::page)) {
      paging.push_back(name);
    } else if (value_is(*flag, ValueIs::filter)) {
      filters.push_back(name);
    }
  }
}

// A JSON value takes about ten times its text's memory: past this, the text alone carries the
// answer (a limit raised that far asks for the whole answer, not for two copies of it).
constexpr std::size_t kLargestStructuredAnswer = 8u << 20;

// The answer as a value for structuredContent: a JSON object none of whose numbers a client
// would round. Looked for first: such an answer is not read as a value at all.
std::optional<Json> structured_copy(const std::string& text) {
  if (text.size() > kLargestStructuredAnswer || has_number_a_client_rounds(text)) return std::nullopt;
  // The reader ends its input at a NUL byte: what follows one would be missing from the copy.
  if (text.find('\0') != std::string::npos) return std::nullopt;
  try {
    Json answer = Json::parse(text);
    if (answer.is_object()) return answer;
  } catch (const Json::exception&) {
    // Not JSON: the text alone carries it.
  }
  return std::nullopt;
}

void add_answer(Json& result, Json& content, const Outcome::Answer& answer, const Tool& tool,
                const ResultRules& rules) {
  std::string status_words;
  if (answer.is_http_error()) {
    result["isError"] = true;
    status_words = http_error_words(answer.status, answer.reason);
    mask_key(status_words, rules.key);
  }
  const std::size_t status_chars = count_chars(status_words);
  const std::size_t room = rules.max_chars > status_chars ? rules.max_chars - status_chars : 0;
  const std::string_view bytes = answer.body.view();
  const std::size_t answer_chars = count_chars(bytes);
  if (answer_chars <= room) {
    // An answer checked as it arrived is copied as it is, not read for its validity again.
    std::string text = answer.body.known_valid_utf8() ? std::string(bytes) : decode_utf8_lossy(bytes);
    const std::size_t in_text = mask_key(text, rules.key);
    if (std::optional<Json> structured = structured_copy(text)) {
      // A key the answer wrote with escapes is masked in the value but not in the text: the
      // text is then the value's own.
      if (mask_key_in(*structured, rules.key) > in_text) text = write_json(*structured);
      if (count_chars(text) + count_chars(write_json(*structured)) <= room) {
        result["structuredContent"] = std::move(*structured);
      }
    }
    content.push_back(text_content(std::move(text)));
  } else {
    const std::size_t cut_room = room > kCutNoteChars ? room - kCutNoteChars : 0;
    std::optional<CutAnswer> cut = cut_json_answer(bytes, cut_room, rules.key);
    if (!cut) {
      cut = CutAnswer{cut_text_answer(bytes, cut_room), {}};
      mask_key(cut->text, rules.key);
    }
    std::vector<std::string> paging;
    std::vector<std::string> filters;
    narrowing_arguments(tool, paging, filters);
    content.push_back(text_content(std::move(cut->text)));
    content.push_back(text_content(cut_note(rules.max_chars, answer_chars, cut->places, paging, filters)));
  }
  if (!status_words.empty()) content.push_back(text_content(std::move(status_words)));
}

}  // namespace

Invocation tool_invocation(const Tool& tool, const Json* arguments, const GivenOptions& given) {
  std::vector<std::string_view> words{tool.group->name};
  if (tool.group != tool.command) words.push_back(tool.command->name);
  ParseResult parsed = parse_command_line(words, kProgramName, command_tree(), &given);
  // The words name a command of the table and nothing else, and `given` holds only --port,
  // --api-key and --timeout as their rows read them, so the parse cannot fail.
  Invocation inv = std::get<Invocation>(std::move(parsed));
  if (arguments != nullptr) {
    // The reader that reads --json-data's text made `arguments` from the request line, so the
    // value is the one that text would be read to and writes the same bytes (64-bit integers
    // exact; "-0" is a signed zero here, an unsigned one read back, "0" either way). Copied
    // without recursion: it nests as deep as that line allowed.
    inv.json_value = copy_json(*arguments);
    keep_always_written_members(inv, *arguments);
  }
  return inv;
}

Json call_result(const Outcome& outcome, const Tool& tool, const ResultRules& rules) {
  Json result = {{"isError", outcome.exit_status != 0}};
  Json content = Json::array();
  const auto masked = [&rules](std::string text) {
    mask_key(text, rules.key);
    return text;
  };
  if (const Outcome::Answer* answer = outcome.as<Outcome::Answer>()) {
    add_answer(result, content, *answer, tool, rules);
  } else if (const Outcome::Failed* failed = outcome.as<Outcome::Failed>()) {
    content.push_back(text_content(masked(decode_utf8_lossy(model_words(failed->failure)))));
    result["isError"] = true;
  } else if (const Outcome::Text* text = outcome.as<Outcome::Text>()) {
    content.push_back(text_content(masked(decode_utf8_lossy(text->bytes.view()))));
  } else if (const Outcome::Usage* usage = outcome.as<Outcome::Usage>()) {
    content.push_back(text_content(masked(decode_utf8_lossy(usage->display.message))));
    result["isError"] = true;
  }
  result["content"] = std::move(content);
  return result;
}

Json call_tool(Session& session, const Tool& tool, const Json* arguments, const GivenOptions& given,
               const ResultRules& rules, int stop_fd) {
  return call_result(session.perform(tool_invocation(tool, arguments, given), nullptr, stop_fd), tool, rules);
}

}  // namespace qv::mcp
