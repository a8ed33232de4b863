// Batch runs end to end against the stand-in: records that say what one-shot runs of the same
// words print and exit with, input order under concurrency, streaming, the failure policy, bad
// lines, what cannot run at all, secrets, and memory that stays flat however many items come.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/live_process.hpp"
#include "support/process.hpp"
#include "support/standin.hpp"
#include "support/temp_file.hpp"

namespace qvtest::batch_e2e_test {
namespace {

using Json = nlohmann::json;

std::vector<std::string> lines_of(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(out.substr(start, end - start));
  }
  EXPECT_EQ(start, out.size()) << "output does not end with a whole record";
  return lines;
}

std::vector<Json> records_of(const std::string& out) {
  std::vector<Json> records;
  for (const std::string& line : lines_of(out)) records.push_back(Json::parse(line));
  return records;
}

std::string item_line(const std::vector<std::string>& words) { return Json(words).dump() + "\n"; }

// What the record says against what the one-shot run of the same words did.
void expect_same(const std::string& line, const ProcessResult& one_shot, unsigned status) {
  const Json record = Json::parse(line);
  EXPECT_EQ(record.at("exit"), one_shot.exit_code);
  if (record.contains("answer")) {
    EXPECT_EQ(record.at("status"), status);
    EXPECT_EQ(record.at("answer"), Json::parse(one_shot.out));
    // The answer's own text, not a rewrite of it (the echo is compact already).
    EXPECT_TRUE(line.ends_with(",\"answer\":" + one_shot.out.substr(0, one_shot.out.size() - 1) + "}")) << line;
    if (one_shot.exit_code == 3) {
      EXPECT_EQ(one_shot.err, "Error: HTTP status 404 Not Found\n");
    }
    return;
  }
  if (record.contains("output")) {
    EXPECT_EQ(record.at("output"), one_shot.out);
    return;
  }
  const std::string error = record.at("error");
  if (!one_shot.out.empty()) {  // the failure object
    EXPECT_EQ(one_shot.out, Json({{"error", true}, {"message", error}}).dump() + "\n");
  } else if (one_shot.err.starts_with("Error: ")) {
    EXPECT_EQ(one_shot.err, "Error: " + error + "\n");
  } else {
    EXPECT_TRUE(one_shot.err.starts_with("error: " + error + "\n")) << one_shot.err;
    EXPECT_NE(record.dump().find("error"), std::string::npos);
    EXPECT_EQ(error.find("For more information"), std::string::npos);
  }
}

TEST(Batch, RecordsSayWhatOneShotRunsOfTheSameWordsDo) {
  Standin ok;
  Standin missing({"--status", "404"});
  const std::string nf = missing.port_text();
  const std::string none = std::to_string(unused_port());
  const struct {
    std::vector<std::string> words;
    unsigned status = 200;
  } cases[] = {
      {{"status"}},
      {{"env", "status", "--env-id", "1"}},
      {{"env", "start", "--env-id", "2", "--json-data", R"({"x": [1, 2]})"}},
      {{"--api-key", "k-123", "tag", "list"}},
      {{"env", "bogus"}},                            // usage error
      {{"env", "start", "--is-headless", "maybe"}},  // bad value
      {{"env", "start", "--json-data", "[1"}},       // bad JSON body
      {{"cloudphone", "exe-command", "--id", "1"}},  // a body rule
      {{"cloudphone", "upload", "--id", "1"}},       // refused
      {{"--port", none, "status"}},                  // no answer
      {{"--port", nf, "--fail", "status"}, 404},     // --fail
      {{"--port", nf, "status"}, 404},
      {{"env", "status", "--help"}},
      {{"--dry-run", "env", "status", "--env-id", "3"}},
  };
  const Env env{{"QV_PORT", ok.port_text()}};
  std::string text;
  for (const auto& c : cases) text += item_line(c.words);
  const TempFile file(text);
  const ProcessResult batch = run_cli({"--batch", file.path()}, env);
  EXPECT_EQ(batch.exit_code, 4) << batch.describe();
  EXPECT_EQ(batch.err, "");
  const std::vector<std::string> lines = lines_of(batch.out);
  ASSERT_EQ(lines.size(), std::size(cases)) << batch.out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(testing::PrintToString(cases[i].words));
    EXPECT_TRUE(lines[i].starts_with("{\"line\":" + std::to_string(i + 1) + ",\"exit\":")) << lines[i];
    expect_same(lines[i], run_cli(cases[i].words, env), cases[i].status);
  }
}

// Items answered after different delays, eight at a time: records still come in input order.
TEST(Batch, KeepsInputOrderUnderJobs) {
  Standin slow({"--delay-head-ms", "250"});
  Standin middle({"--delay-head-ms", "100"});
  Standin fast;
  const std::string ports[] = {slow.port_text(), middle.port_text(), fast.port_text()};
  std::string text;
  const int count = 24;
  for (int i = 0; i < count; ++i) {
    const Json item = {{"args", {"--port", ports[i % 3], "env", "status", "--env-id", std::to_string(i)}}, {"id", i}};
    text += item.dump() + "\n";
  }
  const TempFile file(text);
  const ProcessResult r = run_cli({"--batch", file.path(), "--jobs", "8"});
  ASSERT_EQ(r.exit_code, 0) << r.describe();
  const std::vector<Json> records = records_of(r.out);
  ASSERT_EQ(records.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(records[i].at("line"), i + 1);
    EXPECT_EQ(records[i].at("id"), i);
    EXPECT_EQ(records[i].at("answer").at("body"), R"({"envId":")" + std::to_string(i) + R"("})");
  }
  EXPECT_EQ(slow.http_requests() + middle.http_requests() + fast.http_requests(), count);
}

// A producer that has not finished: each record arrives while the input is still open.
TEST(Batch, WritesEachRecordBeforeTheInputEnds) {
  Standin standin;
  for (const std::string jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    LiveProcess run({"--batch", "-", "--jobs", jobs}, {{"QV_PORT", standin.port_text()}});
    for (int i = 1; i <= 2; ++i) {
      ASSERT_TRUE(run.write(item_line({"env", "status", "--env-id", std::to_string(i)})));
      const std::optional<std::string> record = run.read_line();
      ASSERT_TRUE(record.has_value()) << "no record while the input is open";
      EXPECT_EQ(Json::parse(*record).at("line"), i);
    }
    run.close_input();
    EXPECT_EQ(run.wait().exit_code, 0);
  }
}

TEST(Batch, KeepsGoingUnlessFailFast) {
  Standin standin;
  const Env env{{"QV_PORT", standin.port_text()}};
  const std::string none = std::to_string(unused_port());
  const TempFile file(item_line({"status"}) + item_line({"--port", none, "status"}) + item_line({"tag", "list"}) +
                      item_line({"status"}));
  const struct {
    std::vector<std::string> flags;
    std::vector<int> exits;  // of the records, in order
  } cases[] = {
      {{}, {0, 2, 0, 0}},
      {{"--fail-fast"}, {0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.flags));
    std::vector<std::string> args = {"--batch", file.path()};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const ProcessResult r = run_cli(args, env);
    EXPECT_EQ(r.exit_code, 4) << r.describe();
    std::vector<int> exits;
    for (const Json& record : records_of(r.out)) exits.push_back(record.at("exit"));
    EXPECT_EQ(exits, c.exits);
  }
  EXPECT_EQ(standin.http_requests(), 3 + 1) << standin.log();

  // Items in flight finish and are written; the run does not wait for more input once stopped.
  LiveProcess open_input({"--batch", "-", "--jobs", "2", "--fail-fast"}, env);
  ASSERT_TRUE(open_input.write(item_line({"status"}) + item_line({"--port", none, "status"})));
  const LiveProcess::Ended ended = open_input.wait(10s);
  EXPECT_EQ(ended.exit_code, 4);
}

TEST(Batch, BadLinesAreRecordsAndTheBatchGoesOn) {
  Standin standin;
  const struct {
    std::string line;
    std::string error;
  } bad[] = {
      {"not json", "invalid JSON: parse error at line 1, column 2: syntax error while parsing value - invalid literal"},
      {"[\"st\xc3\"]", "the line is not valid UTF-8"},
      {std::string("[\"--version\"]\0 garbage", 22),
       "invalid JSON: parse error at line 1, column 14: a NUL byte (U+0000) is not allowed in JSON text"},
      {"[]", "the item has no words"},
      {"[\"status\",2]", "every word of an item must be a string"},
      {"{\"args\":[\"status\"],\"more\":1}", "an item object holds only \"args\" and \"id\""},
      {"\"status\"", "an item is an array of strings or an object with \"args\""},
      {std::string(16 * 1024 * 1024 + 1, ' '), "the line is longer than 16 MiB"},
      {"[\"status\",\"--batch\",\"other\"]", "'--batch' cannot be used inside a batch item"},
      {"[\"--batch=other\"]", "'--batch' cannot be used inside a batch item"},
      {"[\"env\",\"start\",\"--json-file\",\"-\"]", "'--json-file -' cannot be used inside a batch item"},
  };
  std::string text;
  for (const auto& c : bad) text += c.line + "\n" + item_line({"status"});
  const TempFile file(text);
  const ProcessResult r = run_cli({"--batch", file.path()}, {{"QV_PORT", standin.port_text()}});
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.err, "");
  const std::vector<Json> records = records_of(r.out);
  ASSERT_EQ(records.size(), 2 * std::size(bad));
  for (std::size_t i = 0; i < std::size(bad); ++i) {
    SCOPED_TRACE(bad[i].error);
    const Json& refused = records[2 * i];
    EXPECT_EQ(refused, Json({{"line", 2 * i + 1}, {"exit", 2}, {"error", bad[i].error}}));
    EXPECT_EQ(records[2 * i + 1].at("exit"), 0);  // the item after it still runs
  }
}

// The batch itself cannot run: one message on standard error, no record, exit 2.
TEST(Batch, ExitsTwoWithOneMessageWhenTheBatchCannotRun) {
  const TempFile file(item_line({"status"}));
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--batch", "/tmp/qv-no-such-dir/items"},
       "Error: cannot read --batch /tmp/qv-no-such-dir/items: No such file or directory\n"},
      {{"--batch", "/tmp"}, "Error: cannot read --batch /tmp: Is a directory\n"},
      {{"--batch", file.path(), "--jobs", "0"},
       "error: invalid value '0' for '--jobs <N>': expected a whole number from 1 to 64\nFor more information, try "
       "'qv-cli --help'.\n"},
      {{"--jobs", "65", "--batch", file.path()},
       "error: invalid value '65' for '--jobs <N>': expected a whole number from 1 to 64\nFor more information, try "
       "'qv-cli --help'.\n"},
      {{"--batch", file.path(), "status"},
       "error: the argument '--batch <FILE>' cannot be used with a command\nFor more information, try 'qv-cli "
       "--help'.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult r = run_cli(c.args, {{"QV_PORT", std::to_string(unused_port())}});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// Records that cannot be written end the batch as lost output ends a one-shot run: exit 2, and
// no death by SIGPIPE.
TEST(Batch, ClosedStdoutEndsTheBatchWithExitTwo) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += item_line({"--dry-run", "status"});
  const TempFile file(text);
  for (const std::string jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    const ProcessResult r =
        run_cli({"--batch", file.path(), "--jobs", jobs}, {}, kDefaultTimeout, StdoutMode::ClosedPipe);
    EXPECT_EQ(r.term_signal, 0) << r.describe();
    EXPECT_EQ(r.exit_code, 2) << r.describe();
    EXPECT_EQ(r.err, "");
  }
}

// Keys and passwords given in items appear in no record, error or trace line; each trace line
// of an item names the item's line.
TEST(Batch, SecretsStayOutAndTraceLinesNameTheirLine) {
  Standin standin;
  const std::string text = item_line({"--api-key", "sekret-1a", "status"}) +
                           item_line({"--dry-run", "proxy", "create", "--proxy-ip", "1.2.3.4", "--proxy-port", "8080",
                                      "--proxy-provider", "2", "--password", "sekret-2b"}) +
                           item_line({"--api-key", "sekret-3c", "env", "bogus"}) +
                           R"(["login","--api-key","sekret-4d)" + "\n" +
                           item_line({"--api-key", "sekret-5e\n", "status"});
  const TempFile file(text);
  const ProcessResult r =
      run_cli({"--batch", file.path(), "--jobs", "2"}, {{"QV_PORT", standin.port_text()}, {"QV_DEBUG", "1"}});
  EXPECT_EQ(r.exit_code, 4) << r.describe();
  EXPECT_EQ(records_of(r.out).size(), 5u);
  EXPECT_EQ(r.out.find("sekret"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("sekret"), std::string::npos) << r.err;
  EXPECT_EQ(standin.log().find("sekret"), std::string::npos);
  // The request of line 1 and the port discovery it made are traced under its line.
  EXPECT_NE(r.err.find("qv-cli: debug: line 1: port discovery: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("qv-cli: debug: line 1: request: POST /status HTTP/1.1"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("qv-cli: debug: batch: 5 items, 3 did not exit 0"), std::string::npos) << r.err;
}

// A body cut short inside a key: the record names where the reader stopped, never what it read.
// The one-shot run keeps its message as it is.
TEST(Batch, BodyParseErrorsGiveThePlaceNotTheText) {
  const struct {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"--dry-run", "login", "--json-data", R"({"apiId":"me","apiKey":"sk-sekret)"},
       "invalid JSON for --json-data: parse error at line 1, column 34: syntax error while parsing value - invalid "
       "string: missing closing quote"},
      {{"--dry-run", "env", "start", "--json-data", "{\"proxy\":{\"password\":sekret}}"},
       "invalid JSON for --json-data: parse error at line 1, column 22: syntax error while parsing value - invalid "
       "literal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const TempFile file(Json({{"args", c.words}, {"id", 1}}).dump() + "\n");
    const ProcessResult r = run_cli({"--batch", file.path()});
    EXPECT_EQ(r.exit_code, 4) << r.describe();
    EXPECT_EQ(records_of(r.out), std::vector<Json>{Json({{"line", 1}, {"id", 1}, {"exit", 2}, {"error", c.error}})});
    EXPECT_EQ(r.out.find("sekret"), std::string::npos) << r.out;
    const ProcessResult one_shot = run_cli(c.words);
    EXPECT_EQ(one_shot.exit_code, 2);
    EXPECT_TRUE(one_shot.err.starts_with("Error: " + c.error + "; last read: ")) << one_shot.err;
  }
}

// A signal while a long record is on its way (the reader has stopped, the pipe is full): the
// record is finished, no other begins, and the run ends by that signal.
TEST(Batch, SignalsEndTheRunBetweenRecords) {
  Standin big({"--body-size", std::to_string(4 << 20)});
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    LiveProcess run({"--batch", "-"}, {{"QV_PORT", big.port_text()}});
    ASSERT_TRUE(run.write(item_line({"env", "list"}) + item_line({"env", "list"}) + item_line({"env", "list"})));
    ASSERT_TRUE(run.read_line().has_value());
    // The second record has begun: its first bytes are out, and the rest (4 MiB) cannot follow
    // while nothing reads the pipe.
    ASSERT_TRUE(run.output_waiting()) << "the second record did not begin";
    ASSERT_EQ(::kill(run.pid(), signal_number), 0);
    while (const std::optional<std::string> line = run.read_line()) {
      EXPECT_TRUE(Json::accept(*line)) << line->substr(0, 80);
    }
    EXPECT_EQ(run.unfinished_line().size(), 0u) << "a record was cut short";
    EXPECT_EQ(run.wait().term_signal, signal_number);
  }
}

// Large answers that are not JSON go into records as strings: a batch holds about one answer and
// a few MiB per job, not copies of each answer on the way to its record.
TEST(Batch, LargeAnswersCostAboutOneAnswerPerJob) {
  if (qvtest::sanitized_product()) GTEST_SKIP() << "the sanitizers keep freed memory in quarantine";
  constexpr long kAnswerKib = 4 * 1024;
  Standin big({"--body-size", std::to_string(kAnswerKib * 1024)});
  for (const int jobs : {1, 2}) {
    SCOPED_TRACE(jobs);
    LiveProcess run({"--batch", "-", "--jobs", std::to_string(jobs)}, {{"QV_PORT", big.port_text()}});
    std::string items;
    for (int i = 0; i < 6; ++i) items += item_line({"env", "list"});
    ASSERT_TRUE(run.write(items));
    for (int i = 1; i <= 6; ++i) {
      const std::optional<std::string> record = run.read_line();
      ASSERT_TRUE(record.has_value());
      EXPECT_TRUE(record->starts_with("{\"line\":" + std::to_string(i) + ",\"exit\":0,\"status\":200,\"answer\":\""));
    }
    const std::optional<long> peak = run.peak_rss_kib_now();
    run.close_input();
    EXPECT_EQ(run.wait().exit_code, 0);
    if (peak) {
      EXPECT_LE(*peak, jobs * (kAnswerKib + 8 * 1024)) << "peak KiB with " << jobs << " jobs";
    }
  }
}

// Memory follows the items in flight, not the number of items: a hundred thousand of them
// peak no higher than a thousand. Requests are only shown (--dry-run), so the run stays quick.
// The items come through a pipe left open, so the peak is read while the run waits for more.
TEST(Batch, PeakMemoryDoesNotGrowWithTheNumberOfItems) {
  if (qvtest::sanitized_product()) GTEST_SKIP() << "the sanitizers keep freed memory in quarantine";
  const auto peak = [](int count) -> long {
    LiveProcess run({"--dry-run", "--port", "1", "--batch", "-", "--jobs", "4"});
    std::thread feed([&] {
      std::string chunk;
      for (int i = 0; i < count; ++i) {
        chunk += i % 2 == 0 ? item_line({"env", "status", "--env-id", std::to_string(i)})
                            : R"({"args":["tag","list"],"id":)" + std::to_string(i) + "}\n";
        if (chunk.size() > 60'000 || i + 1 == count) {
          if (!run.write(chunk)) return;
          chunk.clear();
        }
      }
    });
    int records = 0;
    while (records < count && run.read_line()) ++records;
    feed.join();
    EXPECT_EQ(records, count);
    const std::optional<long> now = run.peak_rss_kib_now();
    run.close_input();
    const LiveProcess::Ended ended = run.wait(60s);
    EXPECT_EQ(ended.exit_code, 0);
    return now.value_or(ended.peak_rss_kib);
  };
  const long few = peak(1'000);
  const long many = peak(100'000);
  EXPECT_GT(few, 0);
  EXPECT_LE(many, few + 1024) << "peak KiB: 1,000 items " << few << ", 100,000 items " << many;
}

}  // namespace
}  // namespace qvtest::batch_e2e_test
