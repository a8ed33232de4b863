// The generic body builder and the request plan, driven by small fixture entries: the table
// features the later command groups rely on (keys always written, a fixed action member, rule
// order, object merges, own assemblers, path completion, refusals, GET without a body).
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "commands/body_assembly.hpp"
#include "commands/command_tree.hpp"
#include "commands/request_plan.hpp"

namespace qv::command_payload_test {
namespace {

// Feeds hand-made command rows to build_body and plan_request, so that each table feature is tried
// without the program's own table. For bodies, values turns a Given into flag values and build
// returns the written JSON or the error words. For whole plans, invocation fills in what a parsed
// command line would hold and plan_request yields a plan or a failure. Flag values are matched to
// these rows by position, so reordering the rows means changing the indices in values too.
constexpr std::array kListFlags = {
    FlagSpec{.name = "name", .placeholder = "NAME", .json_key = "name", .written = Written::Always},
    FlagSpec{
        .name = "state", .placeholder = "STATE", .kind = FlagKind::U8, .json_key = "state", .written = Written::Always},
    FlagSpec{.name = "page-no", .placeholder = "PAGE_NO", .kind = FlagKind::U32, .json_key = "pageNo"},
    FlagSpec{.name = "setting",
             .placeholder = "SETTING",
             .kind = FlagKind::Checked,
             .json_key = "setting",
             .written = Written::ByRule,
             .check = parse_json_object_arg},
    // Keys only the rules read; the required-field messages name these flags.
    FlagSpec{.name = "owner", .written = Written::ByRule},
    FlagSpec{.name = "never", .short_name = 'n', .kind = FlagKind::TextList, .written = Written::ByRule},
};

// Stands for a rule a command brings itself: an empty optional lets the next rule run, a
// BuildFailure ends the command. Only integers are tested, so text or a fraction passes.
std::optional<BuildFailure> no_negative_page(const BuildContext& ctx, Json& body) {
  // The contains test has to come first, because operator[] on a non-const JSON object inserts a
  // null member for a missing key and would change the body being checked.
  if (body.contains("pageNo") && body["pageNo"].is_number_integer() && body["pageNo"].get<std::int64_t>() < 0) {
    return failed_check(ctx, BodyFailure::Check::wrong_kind, {"pageNo"}, MemberKind::path_id,
                        BodyFailure::Hint::any_flag);
  }
  return std::nullopt;
}

// The order shows in the results. The page check precedes the required keys, so {"pageNo":-1} is
// reported for its page although owner is missing too. No flag writes pageSize, so its 20 comes
// from the rule alone.
constexpr std::array kListRules = {
    default_number_rule("pageNo", 1), default_number_rule("pageSize", 20), merge_flag_rule("setting", "setting"),
    custom_rule(no_negative_page),    require_present_rule("owner"),       require_non_empty_array_rule("never"),
};

// Ignores the flags and --json-data on purpose, so its output can only come from this function.
// Echoing the label shows what the plan put into the context.
Result<Json, BuildFailure> fixed_body(const BuildContext& ctx) {
  return Json{{"from", "assembler"}, {"label", ctx.label}};
}

// Appends the id to the route path, which must therefore end in a slash. A failure from the id
// check is handed on unchanged.
Result<std::string, BuildFailure> completed_path(const BuildContext& ctx, std::string_view route_path,
                                                 const Json& body) {
  Result<std::string, BuildFailure> id = require_id_value(ctx, body);
  if (!id) return id;
  return std::string(route_path) + id.value();
}

// Has no path because it is only passed to build_body, never to plan_request.
constexpr CommandSpec kTagList{
    .name = "list", .about = "", .flags = kListFlags, .rules = kListRules, .fixed_action = true};
// Shares the flags of the row above but has no rules, so a test sees the body as the flags and
// --json-data leave it. The method and path let it serve the plan test too.
constexpr CommandSpec kTagPlain{
    .name = "list", .about = "", .method = "GET", .path = "/api/envtag/all", .flags = kListFlags, .fixed_action = true};
constexpr CommandSpec kTagGroup{.name = "tag", .about = "", .get_drops_body = true};
constexpr CommandSpec kEnvGroup{.name = "env", .about = ""};
constexpr CommandSpec kPlatformList{
    .name = "platform-list", .about = "", .method = "GET", .path = "/api/system/platform/list"};
// Left without a path to reach the missing-route error.
constexpr CommandSpec kUnrouted{.name = "platform-list", .about = ""};
constexpr CommandSpec kEnvStartOwn{.name = "start", .about = "", .path = "/api/env/start", .assemble = fixed_body};
constexpr CommandSpec kCloudphoneGroup{.name = "cloudphone", .about = ""};
constexpr CommandSpec kUpload{.name = "upload",
                              .about = "",
                              .path = "/api/cloudphone/uploadFile",
                              .refusal = "file upload is not yet supported, please use the GUI client"};
constexpr CommandSpec kScheduleGroup{.name = "schedule", .about = "", .get_drops_body = true};
constexpr CommandSpec kSubtaskDetail{.name = "subtask-detail",
                                     .about = "",
                                     .path = "/api/cloudphone/rpa/subTask/detail/",
                                     .complete_path = completed_path};

// An empty member means the flag was not typed. There is no member for owner or never, so the
// cases supply those through --json-data.
struct Given {
  std::optional<std::string> name;
  std::optional<std::uint64_t> state;
  std::optional<std::uint64_t> page_no;
  std::optional<Json> setting;
};

FlagValues values(const Given& g) {
  // One empty slot per flag row, so the two flags that Given cannot set still have a place.
  FlagValues v{std::vector<std::optional<Json>>(kListFlags.size())};
  if (g.name) v.values[0] = *g.name;
  if (g.state) v.values[1] = *g.state;
  if (g.page_no) v.values[2] = *g.page_no;
  if (g.setting) v.values[3] = *g.setting;
  return v;
}

// Failures are turned into the words a user would read, which lets a case compare plain text
// either way. The label given here is how those messages begin.
Result<std::string> build(const CommandSpec& command, const Given& given, std::optional<std::string_view> json_data) {
  const FlagValues flags = values(given);
  Result<Json, BuildFailure> body = build_body(BuildContext{command, flags, json_data, "tag list"});
  if (!body) return Error{command_line_words(body.error())};
  return write_json(body.value());
}

TEST(FlagObject, AlwaysWrittenKeysAndTheActionMemberReplaceJsonData) {
  struct Case {
    Given given;
    std::optional<std::string_view> json_data;
    std::string body;
  };
  // With no flags, name and state still appear as null while pageNo stays out, since only the
  // first two are marked Always. In the last case the payload is an array: the name flag has
  // nowhere to go, and with no rules to object, [1] goes out unchanged.
  const Case cases[] = {
      {{}, std::nullopt, R"({"action":"List","name":null,"state":null})"},
      {{"n", 3, 2, std::nullopt}, std::nullopt, R"({"action":"List","name":"n","pageNo":2,"state":3})"},
      // a null from an absent flag and the action member win over --json-data like any flag
      {{},
       R"({"name":"x","state":1,"action":"Other","keep":true})",
       R"({"action":"List","keep":true,"name":null,"state":null})"},
      // a value for a key written by a rule only never lands in the flag object
      {{std::nullopt, std::nullopt, std::nullopt, Json{{"a", 1}}},
       std::nullopt,
       R"({"action":"List","name":null,"state":null})"},
      {{"n"}, "[1]", "[1]"},
  };
  for (const Case& c : cases) {
    const Result<std::string> body = build(kTagPlain, c.given, c.json_data);
    ASSERT_TRUE(body.ok()) << body.error();
    EXPECT_EQ(body.value(), c.body);
  }
}

TEST(PostAssemblyRules, RunInOrderAndTheFirstFailureEndsTheCommand) {
  struct Case {
    Given given;
    std::optional<std::string_view> json_data;
    std::string expected;  // the body, or the message
    bool ok;
  };
  // The merge goes one level deep: a changes from 0 to 1, b keeps 2, and c becomes {"x":1} and
  // loses its y. The text "5" survives as pageSize because a default does not look at types.
  // {"never":[]} breaks two rules and reports owner, which comes first. Text that is not JSON
  // fails before any rule runs.
  const Case cases[] = {
      {{},
       R"({"owner":"o","never":[1]})",
       R"({"action":"List","name":null,"never":[1],"owner":"o","pageNo":1,"pageSize":20,"state":null})",
       true},
      {{},
       R"({"owner":"o","never":[1],"pageSize":"5","pageNo":null})",
       R"({"action":"List","name":null,"never":[1],"owner":"o","pageNo":1,"pageSize":"5","state":null})",
       true},
      // the object flag merges member by member over the --json-data object
      {{std::nullopt, std::nullopt, std::nullopt, Json{{"a", 1}, {"c", Json{{"x", 1}}}}},
       R"({"owner":"o","never":[1],"setting":{"a":0,"b":2,"c":{"y":2}}})",
       R"({"action":"List","name":null,"never":[1],"owner":"o","pageNo":1,"pageSize":20,"setting":{"a":1,"b":2,"c":{"x":1}},"state":null})",
       true},
      {{}, R"({"pageNo":-1})", "tag list requires `pageNo` to be a string or number", false},
      {{}, R"({"never":[]})", "tag list requires `owner`; pass --owner or include it in --json-data", false},
      {{}, R"({"owner":"o"})", "tag list requires `never`; pass --never/-n or include it in --json-data", false},
      {{}, "[1]", "tag list payload must be a JSON object", false},
      {{},
       "nul",
       "invalid JSON for --json-data: parse error at line 1, column 4: syntax error while parsing value - "
       "invalid literal; last read: 'nul'",
       false},
  };
  for (const Case& c : cases) {
    const Result<std::string> body = build(kTagList, c.given, c.json_data);
    // Checked first so that the next line reads the side the case expects.
    ASSERT_EQ(body.ok(), c.ok) << (body.ok() ? body.value() : body.error());
    EXPECT_EQ(body.ok() ? body.value() : body.error(), c.expected);
  }
}

// Keeps pointers to both rows, so they must outlive the result; the fixtures are namespace
// constants and do.
Invocation invocation(const CommandSpec& group, const CommandSpec& command, std::optional<std::string> json_data = {}) {
  Invocation inv;
  inv.group = &group;
  inv.command = &command;
  // Both lists need one slot per row, as an untyped flag is an empty slot and not a shorter list.
  inv.flags.values.resize(command.flags.size());
  inv.option_values.resize(global_options().size());
  // The slot is looked up by name, so adding or moving global options does not disturb these
  // tests.
  if (json_data) inv.option_values[*global_option_named("json-data")] = std::move(*json_data);
  return inv;
}

TEST(RequestPlan, GetDropsTheBodyOnlyWhereTheGroupSaysSo) {
  // The same row yields a body with an action member in the test of build above, so its absence
  // here is the group's doing.
  const RequestPlan tag = std::get<RequestPlan>(plan_request(invocation(kTagGroup, kTagPlain)));
  EXPECT_EQ(tag.method, "GET");
  EXPECT_EQ(tag.path, "/api/envtag/all");
  EXPECT_FALSE(tag.body.has_value());

  const RequestPlan env = std::get<RequestPlan>(plan_request(invocation(kEnvGroup, kPlatformList, R"({"a":1})")));
  EXPECT_EQ(env.method, "GET");
  EXPECT_EQ(env.path, "/api/system/platform/list");
  EXPECT_EQ(env.body, R"({"a":1})");

  // The text given is not valid JSON. The plan succeeds only because a row's own assembler takes
  // the place of the generic assembly that would parse it.
  const RequestPlan own = std::get<RequestPlan>(plan_request(invocation(kEnvGroup, kEnvStartOwn, "not read")));
  EXPECT_EQ(own.body, R"({"from":"assembler","label":"env start"})");
}

TEST(RequestPlan, RefusalComesAfterTheRouteAndBeforeTheBody) {
  // Invalid --json-data is never read: the refusal wins with exit status 1.
  const Failure refused = std::get<BuildFailure>(plan_request(invocation(kCloudphoneGroup, kUpload, "{")));
  EXPECT_EQ(command_line_words(refused), "file upload is not yet supported, please use the GUI client");
  EXPECT_EQ(exit_status_of(refused), 1);

  // This message joins group and command with a dot, where labels such as "env start" use a space.
  const Failure unknown = std::get<BuildFailure>(plan_request(invocation(kTagGroup, kUnrouted)));
  EXPECT_EQ(command_line_words(unknown), "internal error: no route for command 'tag.platform-list'");
  EXPECT_EQ(exit_status_of(unknown), Exit::internal_error);
}

TEST(RequestPlan, PathCompletionUsesTheFinalBody) {
  // The number 42 is written into the path as text, and the id also stays in the body.
  const RequestPlan plan =
      std::get<RequestPlan>(plan_request(invocation(kScheduleGroup, kSubtaskDetail, R"({"id":42})")));
  EXPECT_EQ(plan.path, "/api/cloudphone/rpa/subTask/detail/42");
  EXPECT_EQ(plan.body, R"({"id":42})");

  // An empty id is refused, since it would leave the path ending at "detail/" with nothing named.
  const Failure failed =
      std::get<BuildFailure>(plan_request(invocation(kScheduleGroup, kSubtaskDetail, R"({"id":""})")));
  EXPECT_EQ(command_line_words(failed), "schedule subtask-detail requires `id` to be a string or number");
  EXPECT_EQ(exit_status_of(failed), 2);
}

}  // namespace
}  // namespace qv::command_payload_test
