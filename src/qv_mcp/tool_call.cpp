#include "qv_mcp/tool_call.hpp"

#include <string_view>
#include <vector>

#include "commands/command_tree.hpp"
#include "engine/failure_words.hpp"
#include "engine/outcome.hpp"
#include "cli/parser.hpp"
#include "common/json_text.hpp"
#include "common/utf8.hpp"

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

// A failure as a tool result words it. For now the command line's words; the model's own come
// from the same facts.
std::string tool_failure_words(const Failure& failure) { return command_line_words(failure); }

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

Json call_result(const Outcome& outcome) {
  Json result = {{"isError", outcome.exit_status != 0}};
  Json content = Json::array();
  switch (outcome.shape) {
    case Outcome::Shape::Answer: {
      std::string text = decode_utf8_lossy(outcome.answer.view());
      try {
        Json answer = Json::parse(text);
        if (answer.is_object()) result["structuredContent"] = std::move(answer);
      } catch (const Json::exception&) {
        // Not JSON: the text alone carries it.
      }
      content.push_back(text_content(std::move(text)));
      if (outcome.is_http_error()) {
        result["isError"] = true;
        content.push_back(text_content(outcome.http_status_text()));
      }
      break;
    }
    case Outcome::Shape::Failed:
      if (outcome.request_failure() != nullptr) {
        std::string object = failure_object(tool_failure_words(*outcome.failure));
        result["structuredContent"] = Json::parse(object);
        content.push_back(text_content(std::move(object)));
      } else {
        content.push_back(text_content(decode_utf8_lossy(tool_failure_words(*outcome.failure))));
        result["isError"] = true;
      }
      break;
    case Outcome::Shape::Text:
      content.push_back(text_content(decode_utf8_lossy(outcome.answer.view())));
      break;
    case Outcome::Shape::Usage:
      content.push_back(text_content(decode_utf8_lossy(outcome.display.message)));
      result["isError"] = true;
      break;
  }
  result["content"] = std::move(content);
  return result;
}

Json call_tool(Session& session, const Tool& tool, const Json* arguments, const GivenOptions& given) {
  return call_result(session.perform(tool_invocation(tool, arguments, given)));
}

}  // namespace qv::mcp
