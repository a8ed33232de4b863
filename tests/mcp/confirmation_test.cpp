// --confirm-destructive end to end over pipes, in both eras: the handshake revisions ask with
// elicitation/create and wait, the stateless one answers input_required and runs the sealed
// retry. Only a yes reaches the application; while a question waits the server goes on.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/command_tree.hpp"
#include "mcp_child.hpp"
#include "support/process.hpp"
#include "support/standin.hpp"

namespace mcptest::confirmation_test {
namespace {

// Goes into the `_meta` of each request that stateless_meta builds. This revision is used without
// an initialize exchange, so the version has to travel with the call itself.
const char* const kStateless = "2026-07-28";
// Two ids, so the tests can look for the same pair in the question's text and in the body that
// goes out. The retry with other arguments changes just the second one.
const Json kDeleteArgs = {{"envIds", {"E1", "E2"}}};

// The capabilities decide whether the server may ask at all, so each handshake test varies them
// here and leaves the rest of the message alone.
Json initialize(int id, const std::string& version, Json capabilities) {
  return request(id, "initialize",
                 {{"protocolVersion", version},
                  {"capabilities", std::move(capabilities)},
                  {"clientInfo", {{"name", "t"}, {"version", "1"}}}});
}

// A handshake client that can show forms, the server started in confirmation mode.
struct AskingSession {
  // Must stay declared before `child`: members are initialized in declaration order, and the
  // child's arguments read this object's port. Destruction runs the other way, so the child goes
  // first and its application is there until then.
  qvtest::Standin standin;
  McpChild child;
  // Takes the session through the whole handshake and consumes the reply to initialize, so the
  // first message a test reads belongs to its own call. A missing reply is recorded with
  // ADD_FAILURE because a constructor cannot use the ASSERT macros, which return from the
  // function.
  explicit AskingSession(const std::string& version = "2025-11-25",
                         Json capabilities = {{"elicitation", {{"form", Json::object()}}}})
      : child({"--confirm-destructive", "--port", standin.port_text()}) {
    child.send(initialize(1, version, std::move(capabilities)));
    const std::optional<Json> init = child.read_message();
    if (!init) ADD_FAILURE() << child.stderr_text();
    child.send(std::string(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"));
  }
  // The next message, which must be an elicitation/create request.
  Json question() {
    const std::optional<Json> m = child.read_message();
    if (!m) {
      ADD_FAILURE() << "no question; " << child.stderr_text();
      return Json::object();
    }
    EXPECT_EQ((*m)["method"], "elicitation/create") << *m;
    // The server's own requests carry string ids while the tests number their calls with integers,
    // so an id tells which side began an exchange.
    EXPECT_TRUE((*m)["id"].is_string()) << *m;
    return *m;
  }
  // Answers under the question's own id, not the id of the tool call it is about. It reads nothing
  // back: the caller reads the call's result next. Error answers do not fit here, since the
  // content is placed under `result`.
  void reply(const Json& question, Json result) {
    child.send(Json{{"jsonrpc", "2.0"}, {"id", question["id"]}, {"result", std::move(result)}});
  }
  // Counts what reached the application, which is the proof behind "nothing was sent"; the reply's
  // text alone would show only what the server claims.
  int requests() { return standin.http_requests(); }
};

TEST(McpConfirmHandshake, TheQuestionAndWhatEachAnswerDoes) {
  struct Case {
    const char* what;
    // Held without `jsonrpc` and `id`, because the id is known only once the question has arrived;
    // the loop adds both before sending.
    Json reply;  // {"result":...} or {"error":...}
    bool runs;
    const char* says;
  };
  // Accepting the form is not enough for a yes: `accept` with `confirm` false counts as declined.
  // Errors and malformed results also end the call unrun instead of leaving it waiting. `says` is
  // empty for the yes because that branch never reads it.
  const std::vector<Case> cases = {
      {"yes", {{"result", {{"action", "accept"}, {"content", {{"confirm", true}}}}}}, true, ""},
      {"accepted unticked", {{"result", {{"action", "accept"}, {"content", {{"confirm", false}}}}}}, false, "declined"},
      {"declined", {{"result", {{"action", "decline"}}}}, false, "declined"},
      {"dismissed", {{"result", {{"action", "cancel"}}}}, false, "closed the question"},
      {"an error instead", {{"error", {{"code", -32603}, {"message", "no UI"}}}}, false, "usable answer"},
      {"not an answer", {{"result", {{"ok", true}}}}, false, "usable answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh server and application for each case, so the request count starts at zero and the
    // final 1 or 0 belongs to this case alone.
    AskingSession s;
    s.child.send(call(2, "env_delete", kDeleteArgs));
    const Json q = s.question();
    const Json& p = q["params"];
    EXPECT_EQ(p["mode"], "form");
    EXPECT_NE(p["message"].get<std::string>().find(R"(env_delete)"), std::string::npos) << p;
    EXPECT_NE(p["message"].get<std::string>().find(R"("E1", "E2")"), std::string::npos) << p;
    EXPECT_EQ(p["requestedSchema"]["type"], "object");
    EXPECT_EQ(p["requestedSchema"]["properties"]["confirm"]["type"], "boolean");
    EXPECT_EQ(p["requestedSchema"]["required"], Json::array({"confirm"}));
    EXPECT_EQ(s.requests(), 0);  // nothing before the answer

    Json response = c.reply;
    response["jsonrpc"] = "2.0";
    response["id"] = q["id"];
    s.child.send(response);
    const std::optional<Json> r = s.child.read_message();
    ASSERT_TRUE(r) << s.child.stderr_text();
    EXPECT_EQ((*r)["id"], 2);
    // A call that was not confirmed still gets an ordinary result, marked `isError`, and not a
    // JSON-RPC error, so the reason reaches the model as text.
    EXPECT_EQ((*r)["result"]["isError"], !c.runs) << *r;
    if (c.runs) {
      // The path and body in the answer show which request went out, so a yes is held to running
      // the very call the question described, with both ids in their order.
      EXPECT_EQ((*r)["result"]["structuredContent"]["path"], "/api/env/removeToRecycleBin/batch") << *r;
      EXPECT_EQ((*r)["result"]["structuredContent"]["body"], R"({"envIds":["E1","E2"]})");
    } else {
      const std::string text = (*r)["result"]["content"][0]["text"];
      EXPECT_NE(text.find(c.says), std::string::npos) << text;
      EXPECT_NE(text.find("Nothing was sent"), std::string::npos) << text;
    }
    // A second answer to the same question is no answer any more. Counted once the server has
    // ended: whatever it was going to send has been sent by then.
    s.child.send(response);
    s.child.finish();
    EXPECT_EQ(s.child.exit_status(), 0) << s.child.stderr_text();
    EXPECT_EQ(s.requests(), c.runs ? 1 : 0);
  }
}

TEST(McpConfirmHandshake, OlderRevisionsAskWithoutTheModeMember) {
  // An empty `elicitation` object is enough to be asked: it names no kind of question, and the
  // server takes that as support for forms. Compare the next test, where naming only `url` is not
  // enough.
  AskingSession s("2025-06-18", {{"elicitation", Json::object()}});
  s.child.send(call(2, "tag_delete", {{"ids", {"1"}}}));
  const Json q = s.question();
  EXPECT_FALSE(q["params"].contains("mode")) << q;
  s.reply(q, {{"action", "accept"}, {"content", {{"confirm", true}}}});
  const std::optional<Json> r = s.child.read_message();
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["result"]["isError"], false) << *r;
  EXPECT_EQ(s.requests(), 1);
}

TEST(McpConfirmHandshake, AClientThatCannotShowAFormIsNotAsked) {
  // Three ways to lack forms: no capabilities, elicitation by `url` only, and an unrelated
  // capability. The handshake fixes capabilities for the session, so each needs a session of its
  // own.
  for (const Json& caps :
       {Json::object(), Json{{"elicitation", {{"url", Json::object()}}}}, Json{{"sampling", Json::object()}}}) {
    SCOPED_TRACE(caps.dump());
    AskingSession s("2025-11-25", caps);
    s.child.send(call(2, "env_delete", kDeleteArgs));
    const std::optional<Json> r = s.child.read_message();
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["id"], 2) << *r;  // the answer, no question first
    EXPECT_EQ((*r)["result"]["isError"], true);
    const std::string text = (*r)["result"]["content"][0]["text"];
    EXPECT_NE(text.find("cannot ask"), std::string::npos) << text;
    // The option that lists these tools without asking, in a model's words: no flags.
    EXPECT_NE(text.find("the allow-destructive option"), std::string::npos) << text;
    EXPECT_EQ(text.find("--"), std::string::npos) << text;
    EXPECT_EQ(s.requests(), 0);
  }
}

// A call its own checks refuse is not asked about: it fails as it would without confirmation.
TEST(McpConfirmHandshake, ACallThatWouldSendNothingIsNotAsked) {
  AskingSession s;
  // With no `envIds` the arguments fail the schema check, which comes before the question. A
  // person is therefore never asked to approve a call that could not run.
  s.child.send(call(2, "env_delete", Json::object()));
  const std::optional<Json> r = s.child.read_message();
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["id"], 2) << *r;
  EXPECT_EQ((*r)["result"]["isError"], true);
  // The text names the missing member, which shows that the argument check refused the call and
  // not the confirmation step.
  EXPECT_NE((*r)["result"]["content"][0]["text"].get<std::string>().find("envIds"), std::string::npos) << *r;
  EXPECT_EQ(s.requests(), 0);
}

// Questions hold no worker: with more questions waiting than there are workers, ping and other
// calls are answered; a cancelled call withdraws its question and gets no result.
TEST(McpConfirmHandshake, WhileQuestionsWaitTheServerGoesOn) {
  AskingSession s;
  std::vector<Json> questions;
  // Six questions against four workers. Each is read before the next call is sent, so
  // `questions[i]` belongs to call 10 + i: `questions[0]` to call 10 and `questions[5]` to call
  // 15.
  for (int id = 10; id < 16; ++id) {
    s.child.send(call(id, "env_delete", {{"envIds", {"E" + std::to_string(id)}}}));
    questions.push_back(s.question());
  }
  s.child.send(request(2, "ping"));
  // Unlike ping, this call needs a worker and reaches the application, so its answer shows that
  // the waiting questions occupy none. It is also the first of the two requests counted at the
  // end.
  s.child.send(call(3, "env_status", {{"envId", "7"}}));
  for (const int id : {2, 3}) {
    const std::optional<Json> m = s.child.read_message();
    ASSERT_TRUE(m) << s.child.stderr_text();
    EXPECT_EQ((*m)["id"], id) << *m;
  }
  s.child.send(std::string(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":10}})"));
  const std::optional<Json> withdrawn = s.child.read_message();
  ASSERT_TRUE(withdrawn);
  EXPECT_EQ((*withdrawn)["method"], "notifications/cancelled");
  // The withdrawal names the question's string id, not 10: the client cancelled its call, and the
  // server in turn cancels the request it had made to the client.
  EXPECT_EQ((*withdrawn)["params"]["requestId"], questions[0]["id"]);
  // Without an id this is a notification, so the client owes no answer to it.
  EXPECT_FALSE(withdrawn->contains("id"));
  // A yes that comes after the call was cancelled runs nothing.
  s.reply(questions[0], {{"action", "accept"}, {"content", {{"confirm", true}}}});
  // The last question answered yes runs; the others end unrun when the input ends.
  s.reply(questions[5], {{"action", "accept"}, {"content", {{"confirm", true}}}});
  const std::optional<Json> ran = s.child.read_message();
  ASSERT_TRUE(ran);
  EXPECT_EQ((*ran)["id"], 15);
  EXPECT_EQ((*ran)["result"]["structuredContent"]["body"], R"({"envIds":["E15"]})");
  const std::vector<std::string> rest = s.child.finish();
  EXPECT_EQ(s.child.exit_status(), 0);
  // Of calls 10 to 15, the first was cancelled and the last has run, which leaves 11, 12, 13 and
  // 14. Their ids are checked as a range because the order in which they end is not part of the
  // contract. A late result for call 10 would show up here as a fifth line or an id out of range.
  ASSERT_EQ(rest.size(), 4u) << s.child.stderr_text();
  for (const std::string& line : rest) {
    const Json m = Json::parse(line);
    EXPECT_GE(m["id"], 11);
    EXPECT_LE(m["id"], 14);
    EXPECT_EQ(m["result"]["isError"], true);
    EXPECT_NE(m["result"]["content"][0]["text"].get<std::string>().find("before the person answered"),
              std::string::npos);
  }
  EXPECT_EQ(s.requests(), 2);  // env_status and the one yes
}

TEST(McpConfirmOptions, ModesAndTheirConflicts) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  // The errors are compared whole. In the second case `--read-only` is named first although it is
  // given second, so the wording does not simply follow the order of the arguments.
  const std::vector<Case> cases = {
      {{"--allow-destructive", "--confirm-destructive"},
       "error: '--allow-destructive' cannot be used with '--confirm-destructive'\n\nFor more information, try "
       "'--help'.\n"},
      {{"--confirm-destructive", "--read-only"},
       "error: '--read-only' cannot be used with '--confirm-destructive'\n\nFor more information, try '--help'.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // run_process takes the complete argument vector, so the program's name has to come first or
    // the first option would be taken for it.
    std::vector<std::string> argv{"qv-mcp"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const qvtest::ProcessResult r = qvtest::run_process(QV_MCP_PATH, argv);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // It lists what --allow-destructive lists; its help line says it asks.
  const qvtest::ProcessResult confirm =
      qvtest::run_process(QV_MCP_PATH, {"qv-mcp", "--confirm-destructive", "--print-tools"});
  const qvtest::ProcessResult allow =
      qvtest::run_process(QV_MCP_PATH, {"qv-mcp", "--allow-destructive", "--print-tools"});
  EXPECT_EQ(confirm.exit_code, 0);
  EXPECT_EQ(confirm.out, allow.out);
  const qvtest::ProcessResult help = qvtest::run_process(QV_MCP_PATH, {"qv-mcp", "--help"});
  // The match includes the indentation, the column gap and the line end, so a change in the help's
  // layout or wrapping fails here as well as a change of words.
  EXPECT_NE(
      help.out.find(
          "      --confirm-destructive  Also list those tools, and ask the person to confirm each call of one first\n"),
      std::string::npos)
      << help.out;
}

// The option's name is free across qv-cli's whole table: no command's flag and no global option
// is called that, so a configuration written for one program never means something else to the other.
void collect_flag_names(const qv::CommandSpec& command, std::vector<std::string_view>& out) {
  // Visits a command's flags, then the options of its program, then each subcommand in turn. The
  // views point into the command table and copy nothing, so `out` must not outlive it.
  for (const qv::FlagSpec& flag : command.flags) out.push_back(flag.name);
  for (const qv::FlagSpec& option : command.program.options) out.push_back(option.name);
  for (const qv::CommandSpec& sub : command.subcommands) collect_flag_names(sub, out);
}

TEST(McpConfirmOptions, TheNameClashesWithNoFlagOfTheTable) {
  std::vector<std::string_view> names;
  collect_flag_names(qv::command_tree(), names);
  // An empty list would let the loop below pass without comparing anything.
  ASSERT_FALSE(names.empty());
  for (const std::string_view name : names) EXPECT_NE(name, "confirm-destructive");
}

// The stateless revision: each round is a request of its own, nothing is kept in between.
Json stateless_meta(Json capabilities = {{"elicitation", Json::object()}}) {
  // Version, client and capabilities are repeated in each request, since no handshake has told the
  // server about them. The default, an empty `elicitation` object, stands for a client that can
  // show forms.
  return {{"io.modelcontextprotocol/protocolVersion", kStateless},
          {"io.modelcontextprotocol/clientInfo", {{"name", "t"}, {"version", "1"}}},
          {"io.modelcontextprotocol/clientCapabilities", std::move(capabilities)}};
}

Json stateless_call(int id, const std::string& tool, const Json& arguments, Json extra = Json::object(),
                    Json capabilities = {{"elicitation", Json::object()}}) {
  Json params = {{"_meta", stateless_meta(std::move(capabilities))}, {"name", tool}, {"arguments", arguments}};
  // Merged last and at the top level, so `inputResponses` and `requestState` land beside `name`
  // and `arguments`, not inside the arguments. A member of the same name in `extra` would replace
  // the one set above.
  params.update(extra);
  return request(id, "tools/call", std::move(params));
}

// The two `confirm` keys differ in meaning: the outer one matches the key in `inputRequests`, the
// inner one is the form's field. For example, answer("accept", false) gives
// {"confirm":{"action":"accept","content":{"confirm":false}}}. For other actions `ticked` has no
// effect.
Json answer(const char* action, bool ticked = true) {
  Json a = {{"action", action}};
  // Compared as a string_view so that the characters are compared; `==` on two char pointers would
  // compare addresses.
  if (std::string_view(action) == "accept") a["content"] = {{"confirm", ticked}};
  return {{"confirm", std::move(a)}};
}

struct StatelessSession {
  qvtest::Standin standin;
  // The initializer reads the port of `standin`, so it must stay declared after it.
  McpChild child{{"--confirm-destructive", "--port", standin.port_text()}};
  // One line out, one message in. This suits the stateless era, where the server puts its question
  // inside the reply and sends no request of its own.
  Json exchange(const Json& line) {
    child.send(line);
    const std::optional<Json> m = child.read_message();
    if (!m) {
      ADD_FAILURE() << child.stderr_text();
      return Json::object();
    }
    return *m;
  }
  // The first round's state for a call of env_delete with kDeleteArgs.
  std::string first_round() {
    const Json r = exchange(stateless_call(1, "env_delete", kDeleteArgs));
    // A reply without a state gives an empty string, which the retry test stops on before it
    // builds anything from it.
    return r["result"].value("requestState", "");
  }
  int requests() { return standin.http_requests(); }
};

TEST(McpConfirmStateless, TheFirstRoundAsks) {
  StatelessSession s;
  const Json r = s.exchange(stateless_call(1, "env_delete", kDeleteArgs));
  const Json& result = r["result"];
  EXPECT_EQ(result["resultType"], "input_required") << r;
  // With no initialize reply to carry it, the server's identity comes in the result's `_meta`.
  EXPECT_EQ(result["_meta"]["io.modelcontextprotocol/serverInfo"]["name"], "qv-mcp");
  const Json& asked = result["inputRequests"]["confirm"];
  EXPECT_EQ(asked["method"], "elicitation/create");
  // The question is part of the result and not a request of its own, so it has no id; the key
  // `confirm` is what pairs it with its answer.
  EXPECT_FALSE(asked.contains("id"));
  EXPECT_EQ(asked["params"]["mode"], "form");
  EXPECT_NE(asked["params"]["message"].get<std::string>().find(R"("E1", "E2")"), std::string::npos);
  EXPECT_EQ(asked["params"]["requestedSchema"]["required"], Json::array({"confirm"}));
  EXPECT_TRUE(result["requestState"].is_string());
  // Neither `isError` nor `content` may appear: this round is unfinished, and a client must not
  // take it for the tool's outcome.
  EXPECT_FALSE(result.contains("isError"));
  EXPECT_FALSE(result.contains("content"));
  EXPECT_EQ(s.requests(), 0);
}

TEST(McpConfirmStateless, WhatEachRetryDoes) {
  struct Case {
    const char* what;
    // The retry's arguments and the members added to its params, from the first round's state.
    std::function<Json(const std::string& state)> extra;
    Json arguments;
    // The ways a retry can end: `runs` and `tool_error` are complete results, told apart by
    // `isError`; `refused` is a JSON-RPC error, for a retry that is itself invalid; `asks_again`
    // is another `input_required`.
    enum { runs, tool_error, refused, asks_again } outcome;
    const char* says;
  };
  // Differs from the first round in one id only, so the refusal shows that the state is bound to
  // the arguments and not just to the tool.
  const Json other_ids = {{"envIds", {"E1", "E3"}}};
  const std::vector<Case> cases = {
      {"yes",
       [](const std::string& st) {
         return Json{{"inputResponses", answer("accept")}, {"requestState", st}};
       },
       kDeleteArgs, Case::runs, ""},
      {"accepted unticked",
       [](const std::string& st) {
         return Json{{"inputResponses", answer("accept", false)}, {"requestState", st}};
       },
       kDeleteArgs, Case::tool_error, "declined"},
      {"declined",
       [](const std::string& st) {
         return Json{{"inputResponses", answer("decline")}, {"requestState", st}};
       },
       kDeleteArgs, Case::tool_error, "declined"},
      {"dismissed",
       [](const std::string& st) {
         return Json{{"inputResponses", answer("cancel")}, {"requestState", st}};
       },
       kDeleteArgs, Case::tool_error, "closed the question"},
      {"a yes for other ids",
       [](const std::string& st) {
         return Json{{"inputResponses", answer("accept")}, {"requestState", st}};
       },
       other_ids, Case::refused, "does not belong to this call"},
      {"a yes with the state altered",
       [](const std::string& st) {
         std::string altered = st;
         // Always a real change of one character with the length kept: an 'a' becomes 'b',
         // anything else becomes 'a'. Writing a fixed letter could leave the state as it was.
         altered.back() = altered.back() == 'a' ? 'b' : 'a';
         return Json{{"inputResponses", answer("accept")}, {"requestState", altered}};
       },
       kDeleteArgs, Case::refused, "does not belong to this call"},
      {"a yes without the state",
       [](const std::string&) {
         return Json{{"inputResponses", answer("accept")}};
       },
       kDeleteArgs, Case::refused, "without the requestState"},
      {"a state that is not a string",
       [](const std::string&) {
         return Json{{"inputResponses", answer("accept")}, {"requestState", 5}};
       },
       kDeleteArgs, Case::refused, "must be a string"},
      {"responses that are not an object",
       [](const std::string& st) {
         return Json{{"inputResponses", "yes"}, {"requestState", st}};
       },
       kDeleteArgs, Case::refused, "must be an object"},
      {"the state without its answer",
       [](const std::string& st) {
         // Without an answer the retry counts as a first round and gets the question again, rather
         // than an error or a run.
         return Json{{"requestState", st}};
       },
       kDeleteArgs, Case::asks_again, ""},
      {"an answer under another key",
       [](const std::string& st) {
         // Takes the inner answer out of its `confirm` key and files it under `other`. It is a
         // well-formed yes, but to a question nobody asked, so it must not count as consent.
         return Json{{"inputResponses", {{"other", answer("accept")["confirm"]}}}, {"requestState", st}};
       },
       kDeleteArgs, Case::asks_again, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatelessSession s;
    const std::string state = s.first_round();
    // Has to come before `c.extra(state)`: the altered-state case calls back() on the string,
    // which is undefined for an empty one.
    ASSERT_FALSE(state.empty());
    // The retry has a new id, so nothing but the returned state ties it to the first round.
    const Json r = s.exchange(stateless_call(2, "env_delete", c.arguments, c.extra(state)));
    EXPECT_EQ(r["id"], 2);
    switch (c.outcome) {
      case Case::runs:
        EXPECT_EQ(r["result"]["resultType"], "complete") << r;
        EXPECT_EQ(r["result"]["isError"], false) << r;
        EXPECT_EQ(r["result"]["structuredContent"]["body"], R"({"envIds":["E1","E2"]})");
        break;
      case Case::tool_error:
        EXPECT_EQ(r["result"]["resultType"], "complete") << r;
        EXPECT_EQ(r["result"]["isError"], true) << r;
        EXPECT_NE(r["result"]["content"][0]["text"].get<std::string>().find(c.says), std::string::npos) << r;
        break;
      case Case::refused:
        // -32602 is JSON-RPC's code for invalid params.
        EXPECT_EQ(r["error"]["code"], -32602) << r;
        EXPECT_NE(r["error"]["message"].get<std::string>().find(c.says), std::string::npos) << r;
        break;
      case Case::asks_again:
        EXPECT_EQ(r["result"]["resultType"], "input_required") << r;
        EXPECT_TRUE(r["result"]["inputRequests"].contains("confirm")) << r;
        break;
    }
    EXPECT_EQ(s.requests(), c.outcome == Case::runs ? 1 : 0);
  }
}

TEST(McpConfirmStateless, AStateIsGoodOnlyInTheProcessThatMadeIt) {
  std::string state;
  {
    // The inner scope ends the first server before the second starts, and the state is copied out
    // of it. The retry is otherwise a valid yes, with the same arguments and an unaltered state,
    // so the change of process is the only reason left to refuse it.
    StatelessSession first;
    state = first.first_round();
  }
  StatelessSession second;
  const Json r = second.exchange(
      stateless_call(2, "env_delete", kDeleteArgs, {{"inputResponses", answer("accept")}, {"requestState", state}}));
  EXPECT_EQ(r["error"]["code"], -32602) << r;
  EXPECT_EQ(second.requests(), 0);
}

TEST(McpConfirmStateless, AClientWithoutFormsIsNotAsked) {
  StatelessSession s;
  // Both sets of capabilities go through one session, and with the same id, which works because
  // each request states its own and the server keeps nothing between them.
  for (const Json& caps : {Json::object(), Json{{"elicitation", {{"url", Json::object()}}}}}) {
    SCOPED_TRACE(caps.dump());
    const Json r = s.exchange(stateless_call(1, "env_delete", kDeleteArgs, Json::object(), caps));
    EXPECT_EQ(r["result"]["resultType"], "complete") << r;
    EXPECT_EQ(r["result"]["isError"], true);
    EXPECT_FALSE(r["result"].contains("inputRequests"));
    const std::string text = r["result"]["content"][0]["text"];
    EXPECT_NE(text.find("the allow-destructive option"), std::string::npos) << text;
    EXPECT_EQ(text.find("--"), std::string::npos) << text;
  }
  EXPECT_EQ(s.requests(), 0);
}

// Tools that do not destroy are not asked about, in either era.
TEST(McpConfirmStateless, OtherToolsRunAtOnce) {
  StatelessSession s;
  // The first round is already `complete`, with no question and no state to send back, and the
  // application receives the request at once.
  const Json r = s.exchange(stateless_call(1, "env_status", {{"envId", "7"}}));
  EXPECT_EQ(r["result"]["resultType"], "complete") << r;
  EXPECT_EQ(r["result"]["isError"], false);
  EXPECT_EQ(s.requests(), 1);
}

}  // namespace
}  // namespace mcptest::confirmation_test
