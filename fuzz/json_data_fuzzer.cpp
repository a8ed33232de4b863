// --json-data text through the merge with a command's flags, its post-assembly rules, its path
// and the writer, up to the request plan. Input: one byte choosing the command and whether its flags are given, then the text.
// Invariants: what is written reads back as the value it was written from; every error message
// is printable (UTF-8) and names --json-data when the text is at fault.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/flag_value.hpp"
#include "commands/body_assembly.hpp"
#include "commands/command_tree.hpp"
#include "commands/request_plan.hpp"
#include "common/utf8.hpp"
#include "fuzz/fuzz_support.hpp"
#include "qv_cli/failure_words.hpp"

namespace {

using qv::Json;
using qvfuzz::require;

// Beyond this the library's comparison (which recurses) is not used; the product never recurses.
constexpr std::size_t kCompareDepth = 256;

// A value each flag accepts, so that flags and --json-data meet in the merge.
qv::FlagValues sample_flags(const qv::CommandSpec& command) {
  qv::FlagValues values{std::vector<std::optional<Json>>(command.flags.size())};
  for (std::size_t i = 0; i < command.flags.size(); ++i) {
    for (const char* text : {"1", "true", R"({"a":[1,"x"]})", "x"}) {
      qv::Result<Json> value = qv::parse_flag_value(command.flags[i], text);
      if (!value) continue;
      if (qv::is_list_kind(command.flags[i].kind)) {
        values.values[i] = Json::array({value.value(), value.value()});
      } else {
        values.values[i] = std::move(value.value());
      }
      break;
    }
  }
  return values;
}

// Written text must read back, and writing what was read must give the same text.
Json read_back(const std::string& written) {
  Json value = Json::parse(written, nullptr, false);
  require(!value.is_discarded(), "written text is not JSON", written);
  require(qv::write_json(value) == written, "written text changes when read and written again", written);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<qvfuzz::Leaf> leaves = qvfuzz::leaf_commands(qv::command_tree());
  if (size == 0) return 0;
  const qvfuzz::Leaf& leaf = leaves[(data[0] >> 1) % leaves.size()];
  const bool with_flags = (data[0] & 1) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  // The shared steps: the option's value, then flags written over it.
  qv::Invocation inv;
  inv.group = leaf.group;
  inv.command = leaf.command;
  inv.flags = with_flags ? sample_flags(*leaf.command)
                         : qv::FlagValues{std::vector<std::optional<Json>>(leaf.command->flags.size())};
  inv.option_values.resize(qv::global_options().size());
  inv.option_values[*qv::global_option_named("json-data")] = std::string(text);
  const Json flag_object = qv::build_flag_object(*leaf.command, inv.flags);
  const qv::Result<std::optional<Json>, qv::BuildFailure> given = qv::parse_given_json(text);
  if (!given) {
    const std::string words = qv::command_line_words(given.error());
    require(given.error().as<qv::InvalidJson>() != nullptr, "invalid text is another failure", words);
    require(qv::is_valid_utf8(words), "error message is not UTF-8", words);
    require(words.starts_with("invalid JSON for --json-data: "), "error does not name the option", words);
  } else {
    const Json assembled = qv::merge_payload(flag_object, *given.value());
    const std::string written_text = qv::write_json(assembled);
    const Json written = read_back(written_text);
    if (qvfuzz::json_depth(written_text) <= kCompareDepth) {
      // Flags win over an object, key by key; any other value is sent as given.
      Json expected = *given.value();
      if (expected.is_object()) {
        for (const auto& [key, value] : flag_object.items()) expected[key] = value;
      }
      require(written == expected, "written body is not the merged value", written_text);
    }
  }

  // The whole plan: the command's rules or assembler, its path, the body written once.
  const qv::PlanResult plan = qv::plan_request(inv);
  if (const auto* request = std::get_if<qv::RequestPlan>(&plan)) {
    if (request->body) read_back(*request->body);
  } else {
    const qv::Failure failure = std::get<qv::BuildFailure>(plan);
    const std::string words = qv::command_line_words(failure);
    const qv::ExitStatus status = qv::exit_status_of(failure);
    require(status == 1 || status == 2, "internal error", words);
    require(qv::is_valid_utf8(words), "error message is not UTF-8", words);
    require(!given || failure.as<qv::InvalidJson>() == nullptr, "valid --json-data reported as invalid", words);
  }
  return 0;
}
