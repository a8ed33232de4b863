#pragma once
// A channel that records what the dispatcher sends on it, into a log shared by the channels of
// one client, and fails the test unless it is ended exactly once (a reply, or none) with nothing
// sent after its end: what a transport that closes a stream at its end relies on.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "mcp/channel.hpp"

namespace mcptest {

// Every line sent on any channel of one client, in the order sent.
struct Log {
  std::mutex mutex;
  std::vector<std::string> lines;
};

class RecordingChannel final : public qv::mcp::Channel {
 public:
  RecordingChannel(std::string message, Log& log) : message_(std::move(message)), log_(log) {}
  ~RecordingChannel() override {
    EXPECT_EQ(ends_, 1) << "the channel of " << message_ << " was ended " << ends_ << " times";
  }

  bool send(std::string_view line) override {
    EXPECT_TRUE(line.ends_with('\n')) << line;
    const std::lock_guard lock(log_.mutex);
    EXPECT_EQ(ends_, 0) << "sent after the end on the channel of " << message_ << ": " << line;
    log_.lines.emplace_back(line);
    return true;
  }
  void reply(std::string_view line) override {
    send(line);
    no_reply();
  }
  void no_reply() override {
    const std::lock_guard lock(log_.mutex);
    ++ends_;
  }

 private:
  std::string message_;
  Log& log_;
  int ends_ = 0;  // under the log's mutex
};

}  // namespace mcptest
