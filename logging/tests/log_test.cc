/*
 * Exercises the logging facade from before a sink exists until after one is installed. The steps
 * share one test because their order matters: the facade has no way to remove a sink, so the check
 * without one has to come first and can pass only once per process.
 */
#include "logging/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace marrowkit::logging {
namespace {

class RecordingSink : public Sink {
 public:
  explicit RecordingSink(std::vector<std::string>* records) : records_(records) {}
  bool enabled(Level level, std::string_view target) const override {
    // Lower values are more severe, so this admits kError, kWarn and kInfo.
    return level <= Level::kInfo && target.starts_with("marrowkit");
  }
  void write(Level, std::string_view target, std::string_view message) override {
    records_->push_back(std::string(target) + ": " + std::string(message));
  }

 private:
  std::vector<std::string>* records_;
};

TEST(LogFacade, BuildsMessagesOnlyForEnabledRecordsAndKeepsFirstSink) {
  int built = 0;
  auto build = [&] {
    ++built;
    return std::string("hello");
  };
  log(Level::kError, "marrowkit", build);  // no sink yet: dropped unbuilt
  EXPECT_EQ(built, 0);

  // Static because the installed sink keeps this pointer until the process ends, well after the
  // test returns.
  static std::vector<std::string> records;
  ASSERT_TRUE(install_sink(std::make_unique<RecordingSink>(&records)));
  EXPECT_FALSE(install_sink(std::make_unique<RecordingSink>(&records)));

  log(Level::kTrace, "marrowkit", build);  // filtered by level
  log(Level::kInfo, "ferncrest", build);   // filtered by target
  EXPECT_EQ(built, 0);
  log(Level::kInfo, "marrowkit", build);
  EXPECT_EQ(built, 1);
  EXPECT_EQ(records, std::vector<std::string>{"marrowkit: hello"});
}

}  // namespace
}  // namespace marrowkit::logging
