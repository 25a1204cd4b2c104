/*
 * Checks that the wrapper hands a callable's own exit code through unchanged and turns an escaping
 * exception into one logged error line and exit code 70.
 */
#include "cli/run_cli.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "cli/tests/test_support.h"
#include "src/util/internal_error.h"

namespace marrowkit::cli {
namespace {

TEST(RunCli, InternalErrorsAreLoggedAndExitWithSeventy) {
  testing::LogCapture log;
  EXPECT_EQ(run_reporting_internal_errors([] { return 128; }), 128);
  EXPECT_EQ(run_reporting_internal_errors([]() -> int { internal_error("the runtime could not be built"); }), 70);
  // A thrown int carries no message, so the log line falls back to "unknown exception".
  EXPECT_EQ(run_reporting_internal_errors([]() -> int { throw 5; }), 70);
  EXPECT_EQ(log.text(), "! Internal error: the runtime could not be built\n! Internal error: unknown exception\n");
}

}  // namespace
}  // namespace marrowkit::cli
