#include "support/shared_standin.hpp"

namespace qvtest {

void SharedStandin::expect_each_sent(const std::vector<SendsRequest>& rows) {
  for (const SendsRequest& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    const std::optional<Echo> echo = expect_sent(row.args, row.method, row.path, row.body, row.env);
    // A failed ASSERT returns from this function, so the rows after a run without an echo are not
    // tried.
    ASSERT_TRUE(echo.has_value());
    EXPECT_EQ(echo->header("content-type"), "application/json");
    EXPECT_EQ(echo->authorization, row.authorization);
  }
}

void SharedStandin::expect_none_sent(const std::vector<StopsBeforeSending>& rows) {
  // The log is shared by the suite, so only the difference from this count says anything about
  // these rows.
  const int before = standin_->http_requests();
  for (const StopsBeforeSending& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    const ProcessResult r = run(row.args);
    EXPECT_EQ(r.exit_code, row.exit_code) << r.describe();
    EXPECT_EQ(r.out, "");
    if (row.err_is == ErrText::whole) {
      EXPECT_EQ(r.err, row.err);
    } else {
      EXPECT_TRUE(r.err.starts_with(row.err)) << r.err;
    }
  }
  // Counted after a barrier: a request any of the runs sent has reached the log by then.
  EXPECT_EQ(standin_->http_requests(), before) << standin_->log();
}

}  // namespace qvtest
