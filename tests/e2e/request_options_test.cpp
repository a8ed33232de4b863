// The hidden request options: --dry-run shows the request instead of sending it, --json-file
// supplies the body text, --fail turns HTTP errors into exit status 3, and secret values leave
// the process list once parsed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>

#include "support/checks.hpp"
#include "support/echo.hpp"
#include "support/http_test_server.hpp"
#include "support/live_process.hpp"
#include "support/process.hpp"
#include "support/shared_standin.hpp"
#include "support/standin.hpp"
#include "support/temp_file.hpp"

namespace qvtest::request_options_test {
namespace {

// A request as --dry-run prints it, split into the parts the stand-in's echo has.
struct Shown {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // lower-case names, in order
  std::string body;
};

std::optional<Shown> parse_shown(const std::string& text) {
  const std::size_t head_end = text.find("\r\n\r\n");
  if (head_end == std::string::npos) return std::nullopt;
  Shown shown;
  shown.body = text.substr(head_end + 4);
  std::istringstream head(text.substr(0, head_end + 2));
  std::string line;
  std::getline(head, line, '\n');
  std::istringstream request_line(line);
  std::string version;
  request_line >> shown.method >> shown.path >> version;
  if (version != "HTTP/1.1") return std::nullopt;
  while (std::getline(head, line, '\n')) {
    if (line.empty() || line.back() != '\r') return std::nullopt;
    line.pop_back();
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) return std::nullopt;
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    shown.headers.emplace_back(name, line.substr(colon + 2));
  }
  return shown;
}

using DryRun = SharedStandin;

// The body as --dry-run shows it: the members secret flags wrote read <redacted>.
std::string redacted_body(std::string body) {
  for (const std::string member : {R"("password":"pw")", R"("apiKey":"k-123")"}) {
    const std::size_t colon = member.find(':');
    for (std::size_t at = body.find(member); at != std::string::npos; at = body.find(member)) {
      body.replace(at, member.size(), member.substr(0, colon) + R"(:"<redacted>")");
    }
  }
  return body;
}

// Byte for byte what the stand-in receives from the same command sent for real, except that
// the key and the values of secret flags read <redacted>, and the Host port is PORT when
// neither --port nor QV_PORT gives it.
TEST_F(DryRun, PrintsExactlyWhatWouldBeSent) {
  const std::string p = standin_->port_text();
  struct Case {
    std::vector<std::string> args;
    Env env;
    std::string host_port;  // what --dry-run shows after 127.0.0.1:
  };
  const std::vector<Case> cases = {
      {{"--port", p, "env", "start", "--env-id", "5", "--api-key", kStandinKey}, {}, p},
      {{"--port", p, "status"}, {}, p},
      {{"--port", p, "login", "--api-id", "id-1", "--api-key", kStandinKey}, {}, p},
      {{"proxy", "create", "--proxy-ip", "1.2.3.4", "--proxy-port", "80", "--proxy-provider", "0", "--password", "pw"},
       {},
       "PORT"},
      {{"status"}, {{"QV_PORT", p}, {"QV_API_KEY", kStandinKey}}, p},
      {{"tag", "list"}, {{"QV_PORT", p}}, p},
      {{"env", "platform-list"}, {{"QV_PORT", "junk"}}, "PORT"},
      {{"schedule", "subtask-detail", "--id", "42"}, {}, "PORT"},
      {{"env", "set-proxy", "--env-ids", "1", "--proxy-ip", "127.0.0.1", "--proxy-port", "8888", "--proxy-type", "0",
        "--password", "pw"},
       {},
       "PORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> dry = c.args;
    dry.push_back("--dry-run");
    const ProcessResult shown_run = run_cli(dry, c.env);
    ASSERT_EQ(shown_run.exit_code, 0) << shown_run.describe();
    EXPECT_EQ(shown_run.err, "");
    const std::optional<Shown> shown = parse_shown(shown_run.out);
    ASSERT_TRUE(shown) << shown_run.out;

    Env env = c.env;
    env["QV_PORT"] = p;
    const ProcessResult sent = run_cli(c.args, env);
    const std::optional<Echo> echo = parse_echo(sent.out);
    ASSERT_TRUE(echo) << sent.describe();

    EXPECT_EQ(shown->method, echo->method);
    EXPECT_EQ(shown->path, echo->path);
    EXPECT_EQ(shown->body, redacted_body(echo->body));
    std::vector<std::pair<std::string, std::string>> expected = echo->headers;
    for (auto& [name, value] : expected) {
      if (name == "host") value = "127.0.0.1:" + c.host_port;
    }
    std::vector<std::pair<std::string, std::string>> without_key;
    std::optional<std::string> authorization;
    for (const auto& header : shown->headers) {
      if (header.first == "authorization") {
        authorization = header.second;
      } else {
        without_key.push_back(header);
      }
    }
    EXPECT_EQ(without_key, expected);
    if (echo->authorization == "none") {
      EXPECT_EQ(authorization, std::nullopt);
    } else {
      EXPECT_EQ(authorization, "Bearer <redacted>");
    }
    EXPECT_EQ(shown_run.out.find(kStandinKey), std::string::npos);
    EXPECT_EQ(shown_run.out.find("\"pw\""), std::string::npos);
  }
}

// Local failures report exactly as without --dry-run; nothing is shown.
TEST(DryRunFailures, ReportAsWithoutIt) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"env", "info"},
                                               {"env", "start", "--json-data", "[1"},
                                               {"cloudphone", "upload"},
                                               {"--api-key", "a\nb", "status"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    std::vector<std::string> dry = args;
    dry.push_back("--dry-run");
    const Env env = {{"QV_PORT", std::to_string(unused_port())}};
    const ProcessResult without = run_cli(args, env);
    const ProcessResult with = run_cli(dry, env);
    EXPECT_NE(with.exit_code, 0);
    EXPECT_EQ(with.exit_code, without.exit_code);
    EXPECT_EQ(with.err, without.err);
    EXPECT_EQ(with.out, without.out);
  }
}

// No stand-in on the port and a live IPC socket that must not be asked.
TEST(DryRunFailures, NeverTouchesTheNetwork) {
  char dir[] = "/tmp/qv-dry-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string socket = std::string(dir) + "/ipc.sock";
  {
    Standin app({}, {}, socket);
    const ProcessResult r = run_cli({"--dry-run", "status"}, {{"QV_IPC_SOCKET", socket}});
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_TRUE(r.out.starts_with("POST /status HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n")) << r.out;
    const ProcessResult closed = run_cli({"--dry-run", "--port", std::to_string(unused_port()), "status"});
    EXPECT_EQ(closed.exit_code, 0) << closed.describe();
    EXPECT_EQ(app.ipc_requests(), 0) << app.log();
    EXPECT_EQ(app.http_requests(), 0) << app.log();
  }
  ::rmdir(dir);
}

using JsonFile = SharedStandin;

// The file's text plays --json-data's part: flags are written over it.
TEST_F(JsonFile, FromAFileOrPipedStandardInput) {
  const TempFile file(R"({"envId":"1","isHeadless":false})");
  expect_sent({"env", "start", "--json-file", file.path(), "--is-headless", "true"}, "POST", "/api/env/start",
              R"({"envId":"1","isHeadless":true})");
  expect_sent({"--json-file", file.path(), "env", "start"}, "POST", "/api/env/start",
              R"({"envId":"1","isHeadless":false})");

  const std::string command = "cat '" + file.path() + "' | exec '" + QV_CLI_PATH + "' --port " + standin_->port_text() +
                              " env start --json-file - --env-id 9";
  const ProcessResult piped = run_process("/bin/sh", {"sh", "-c", command});
  ASSERT_EQ(piped.exit_code, 0) << piped.describe();
  const std::optional<Echo> echo = parse_echo(piped.out);
  ASSERT_TRUE(echo) << piped.out;
  EXPECT_EQ(echo->body, R"({"envId":"9","isHeadless":false})");
}

// Larger than one command-line argument may be.
TEST_F(JsonFile, CarriesABodyOfSeveralMebibytes) {
  const std::string big(5 * 1024 * 1024, 'x');
  const TempFile file(R"({"envId":"1","remark":")" + big + R"("})");
  const ProcessResult r = run({"env", "start", "--json-file", file.path()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::optional<Echo> echo = parse_echo(r.out);
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->body, R"({"envId":"1","remark":")" + big + R"("})");
}

// A regular file is read where the reader asks rather than through to its end: standard input
// that is one must still be read from where it stands, and be left at its end as reading would
// leave it. A pipe is read as it comes.
TEST_F(JsonFile, StandardInputFromWhereItStands) {
  const std::string big(3 * 1024 * 1024, 'x');
  const TempFile file(R"(skip{"envId":"1","remark":")" + big + R"(\n\u00e9"})");
  const std::string expected = R"({"envId":"1","remark":")" + big + "\\n\xC3\xA9\"}";
  const std::string cli =
      "'" + std::string(QV_CLI_PATH) + "' --port " + standin_->port_text() + " env start --json-file -";
  const std::string commands[] = {
      "{ dd bs=4 count=1 of=/dev/null 2>/dev/null; " + cli + "; cat; } < '" + file.path() + "'",
      "tail -c +5 '" + file.path() + "' | " + cli,
  };
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const ProcessResult r = run_process("/bin/sh", {"sh", "-c", command});
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const std::optional<Echo> echo = parse_echo(r.out);
    ASSERT_TRUE(echo) << r.out.substr(0, 200);
    EXPECT_TRUE(echo->body == expected) << echo->body.substr(0, 200);
  }
  // Read from the start, the file would be a different value, not a fault.
  const TempFile numbers("11112222");
  const ProcessResult r =
      run_process("/bin/sh", {"sh", "-c",
                              "{ dd bs=4 count=1 of=/dev/null 2>/dev/null; '" + std::string(QV_CLI_PATH) +
                                  "' --dry-run env start --json-file -; cat; } < '" + numbers.path() + "'"});
  ASSERT_EQ(r.exit_code, 0) << r.describe();
  EXPECT_TRUE(r.out.ends_with("Content-Length: 4\r\n\r\n2222")) << r.out;
}

// Each error exits 2 with nothing sent.
TEST_F(JsonFile, ErrorsSendNothing) {
  const TempFile broken("{\"envId\":");
  const TempFile not_utf8("{\"envId\":\"\xC3\"}");
  // The reader would take a NUL for the end of the text and send what came before it.
  const TempFile nul_after_value(std::string("{\"envId\":\"1\"}\0{\"x\":2}", 22));
  const TempFile nul_in_string(std::string("{\"envId\":\n\"1\0\"}", 15));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"env", "start", "--json-file", "/nonexistent/qv.json"},
       "Error: cannot read --json-file '/nonexistent/qv.json': No such file or directory\n"},
      {{"env", "start", "--json-file", "/tmp"}, "Error: cannot read --json-file '/tmp': Is a directory\n"},
      {{"env", "start", "--json-file", "/nonexistent/a\nb"},
       "Error: cannot read --json-file '/nonexistent/a\\x0ab': No such file or directory\n"},
      {{"env", "start", "--json-file", nul_after_value.path()},
       "Error: invalid JSON for --json-file: parse error at line 1, column 14: a NUL byte (U+0000) is not allowed "
       "in JSON text\n"},
      {{"env", "start", "--json-file", nul_in_string.path()},
       "Error: invalid JSON for --json-file: parse error at line 2, column 3: a NUL byte (U+0000) is not allowed "
       "in JSON text\n"},
      {{"env", "start", "--json-file", not_utf8.path()},
       "Error: invalid JSON for --json-file: the text is not valid UTF-8\n"},
      {{"env", "start", "--json-file", broken.path()},
       "Error: invalid JSON for --json-file: parse error at line 1, column 10: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal\n"},
      {{"--json", "{}", "env", "start", "--json-file", broken.path()},
       "error: the argument '--json-file <PATH>' cannot be used with '--json-data <JSON_DATA>'\n"
       "For more information, try 'qv-cli env start --help'.\n"},
      {{"--json-file", broken.path(), "env", "start", "--json-data", "{}"},
       "error: the argument '--json-file <PATH>' cannot be used with '--json-data <JSON_DATA>'\n"
       "For more information, try 'qv-cli env start --help'.\n"},
  };
  const int before = standin_->http_requests();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult r = run(c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(standin_->http_requests(), before);
}

// A fault far into a long text (past the first of the pieces a pipe is held in, past the first
// window of a file) reads the same from a file and from a pipe, and where it stands.
TEST_F(JsonFile, AFaultFarIntoALongTextReadsTheSameFromAFileOrAPipe) {
  const std::string big(2 * 1024 * 1024 + 5, 'x');
  const std::string column = std::to_string(5 + big.size() + 3);  // `"b":"`, the string, `",}`
  const struct {
    std::string text;
    std::string err;
  } cases[] = {
      {"{\"a\":1,\n\"b\":\"" + big + "\",}",
       "Error: invalid JSON for --json-file: parse error at line 2, column " + column +
           ": syntax error while parsing object key - unexpected '}'; expected string literal\n"},
      {"{\"a\":1,\n\"b\":\"" + big + "\",\"c\":\"\xC3\"}",
       "Error: invalid JSON for --json-file: the text is not valid UTF-8\n"},
      {"{\"a\":1,\n\"b\":\"" + big + std::string("\"\0}", 3),
       "Error: invalid JSON for --json-file: parse error at line 2, column " + std::to_string(5 + big.size() + 2) +
           ": a NUL byte (U+0000) is not allowed in JSON text\n"},
  };
  const std::string cli =
      "'" + std::string(QV_CLI_PATH) + "' --port " + standin_->port_text() + " env start --json-file ";
  const int before = standin_->http_requests();
  for (const auto& c : cases) {
    const TempFile file(c.text);
    for (const std::string& command : {cli + "'" + file.path() + "'", "cat '" + file.path() + "' | " + cli + "-"}) {
      SCOPED_TRACE(command);
      const ProcessResult r = run_process("/bin/sh", {"sh", "-c", command});
      EXPECT_EQ(r.exit_code, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.err);
    }
  }
  EXPECT_EQ(standin_->http_requests(), before);
}

// The file is read where --json-data would be read, so the errors come in the same order: the
// port failure and a refusal before the file's own, and a command that sends no body never reads
// it (not even standard input, which may never end).
TEST_F(JsonFile, IsReadWhereJsonDataWouldBe) {
  const std::string missing = "/nonexistent/qv.json";
  const std::string refused = "Error: file upload is not yet supported, please use the GUI client\n";
  const Env no_port = {{"QV_IPC_SOCKET", "/nonexistent/qv.sock"}};
  struct Case {
    std::vector<std::string> args;
    Env env;
    int exit_code;
    std::string err;
    std::string out_start;
  };
  const std::vector<Case> cases = {
      {{"--port", std::to_string(unused_port()), "cloudphone", "upload", "--json-file", missing}, {}, 1, refused, ""},
      {{"--dry-run", "cloudphone", "upload", "--json-file", missing}, {}, 1, refused, ""},
      {{"env", "list", "--json-file", missing}, no_port, 2, std::string(kPortFailureLine), ""},
      {{"--dry-run", "status", "--json-file", missing}, {}, 0, "", "POST /status HTTP/1.1\r\n"},
      {{"--port", standin_->port_text(), "status", "--json-file", missing}, {}, 0, "", "{"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult r = run_cli(c.args, c.env);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.describe();
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(r.out.starts_with(c.out_start)) << r.out;
  }

  // Standard input: a FIFO whose writer keeps it open far longer than the run may take (the
  // writer's sleep is an input that never ends, the thing the run must not wait for).
  const std::string command =
      "d=$(mktemp -d) && mkfifo \"$d/in\" && { sleep 20 >\"$d/in\" 2>/dev/null & } && "
      "exec <\"$d/in\" && rm -r \"$d\" && exec '" +
      std::string(QV_CLI_PATH) + "' --port " + standin_->port_text() + " status --json-file -";
  const ProcessResult piped = run_process("/bin/sh", {"sh", "-c", command}, {}, 10s);
  EXPECT_FALSE(piped.timed_out) << "status read standard input";
  EXPECT_EQ(piped.exit_code, 0) << piped.describe();
}

// A file too large for the memory the process may have is a failure to read that file, not an
// internal error. (A sanitizer's shadow memory does not fit under such a limit.)
TEST(JsonFileMemory, TooLargeForMemoryIsAReadFailure) {
  if (qvtest::sanitized_product()) GTEST_SKIP() << "an address-space limit and the address sanitizer do not mix";
  const TempFile file("", "qv-json-huge");
  const std::string& name = file.path();
  ASSERT_FALSE(name.empty());
  // Sparse: a gibibyte of length that takes no room on the disk.
  ASSERT_EQ(::truncate(name.c_str(), 1 << 30), 0);
  const std::string command = "ulimit -v 262144 && exec '" + std::string(QV_CLI_PATH) + "' --port " +
                              std::to_string(unused_port()) + " env start --json-file '" + name + "'";
  const ProcessResult r = run_process("/bin/sh", {"sh", "-c", command});
  EXPECT_EQ(r.exit_code, 2) << r.describe();
  EXPECT_EQ(r.err, "Error: cannot read --json-file '" + name + "': " + std::strerror(ENOMEM) + "\n");
  EXPECT_EQ(r.out, "");
}

// The body as --dry-run shows it keeps every member that a secret flag writes out of sight,
// whatever gave its value: the flag, --json-data, --json-file, and in any command.
TEST(DryRunSecrets, AreRedactedWhateverTheirSource) {
  const std::string secret = "S3cr3tVALUE";
  const TempFile creds(R"({"apiId":"id-1","apiKey":")" + secret + R"("})");
  struct Case {
    std::vector<std::string> args;
    Env env;
    int redacted;  // members shown as <redacted> in the body
  };
  const std::vector<Case> cases = {
      {{"login", "--json-file", creds.path()}, {{"QV_API_KEY", secret}}, 1},
      {{"login", "--api-id", "id-1", "--api-key", secret}, {}, 1},
      {{"proxy", "create", "--proxy-ip", "1.2.3.4", "--proxy-port", "80", "--proxy-provider", "0", "--json-data",
        R"({"password":")" + secret + R"("})"},
       {},
       1},
      {{"env", "start", "--env-id", "1", "--encrypt-key", secret}, {}, 1},
      {{"env", "start", "--json-data", R"({"envId":"1","encryptKey":")" + secret + R"("})"}, {}, 1},
      {{"env", "set-proxy", "--env-ids", "1", "--proxy-ip", "1.2.3.4", "--json-data",
        R"({"proxy":{"password":")" + secret + R"("}})"},
       {},
       1},
      {{"env", "create-advanced", "--json-data",
        R"({"name":"n","proxy":{"password":")" + secret + R"(","username":"u"},"apiKey":[")" + secret + R"("]})"},
       {},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    args.push_back("--dry-run");
    const ProcessResult r = run_cli(args, c.env);
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(r.out.find(secret), std::string::npos) << r.out;
    const std::optional<Shown> shown = parse_shown(r.out);
    ASSERT_TRUE(shown) << r.out;
    int redacted = 0;
    for (std::size_t at = shown->body.find(R"(":"<redacted>")"); at != std::string::npos;
         at = shown->body.find(R"(":"<redacted>")", at + 1)) {
      ++redacted;
    }
    EXPECT_EQ(redacted, c.redacted) << shown->body;
  }
}

// The body is printed unchanged; from 400 on, one line on stderr and exit status 3.
TEST(FailOption, HttpErrorsExitThree) {
  struct Case {
    unsigned status;
    std::string err;
    int exit_code;
  };
  for (const Case& c : {Case{200, "", 0}, Case{404, "Error: HTTP status 404 Not Found\n", 3},
                        Case{500, "Error: HTTP status 500 Internal Server Error\n", 3}}) {
    SCOPED_TRACE(c.status);
    Standin app({"--status", std::to_string(c.status)});
    const ProcessResult plain = run_cli({"--port", app.port_text(), "status"});
    const ProcessResult failing = run_cli({"--port", app.port_text(), "status", "--fail"});
    EXPECT_EQ(plain.exit_code, 0);
    EXPECT_EQ(failing.out, plain.out);
    EXPECT_EQ(failing.err, c.err);
    EXPECT_EQ(failing.exit_code, c.exit_code);
  }
}

#if defined(__linux__)
std::string read_cmdline(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// While the request waits for its answer, the process list shows no key and no password.
TEST(SecretArguments, LeaveTheProcessList) {
  // A peer that holds its answer until the test has read the process list: once the whole
  // request is in, the run has read its arguments and waits.
  std::promise<void> request_in;
  std::promise<void> looked;
  std::future<void> request_arrived = request_in.get_future();
  std::future<void> may_answer = looked.get_future();
  std::uint16_t port = 0;
  qv::test::ScriptedPeer peer(qv::test::ScriptedPeer::listen_tcp_loopback(&port), [&](qv::test::PeerConnection& c) {
    c.read_http_request();
    request_in.set_value();
    if (may_answer.wait_for(10s) == std::future_status::ready) c.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
  });
  const std::string key = "Kq7secretKEY";
  const std::string password = "Pw9secretPASS";
  LiveProcess run(QV_CLI_PATH,
                  {"qv-cli", "--port", std::to_string(port), "--api-key=" + key, "proxy", "create", "--proxy-ip",
                   "1.2.3.4", "--proxy-port", "8080", "--proxy-provider", "0", "--password", password},
                  {}, LiveProcess::Stderr::Collect);
  ASSERT_EQ(request_arrived.wait_for(10s), std::future_status::ready) << "no request came";
  const std::string cmdline = read_cmdline(run.pid());
  looked.set_value();
  const LiveProcess::Ended ended = run.wait();
  ASSERT_EQ(ended.exit_code, 0) << run.stderr_text();
  ASSERT_NE(cmdline.find("proxy"), std::string::npos) << "not the qv-cli process: " << cmdline;
  EXPECT_EQ(cmdline.find(key), std::string::npos) << cmdline;
  EXPECT_EQ(cmdline.find(password), std::string::npos) << cmdline;
  EXPECT_NE(cmdline.find("--api-key=" + std::string(key.size(), '*')), std::string::npos) << cmdline;
}
#endif

}  // namespace
}  // namespace qvtest::request_options_test
