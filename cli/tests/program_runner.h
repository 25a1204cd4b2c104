// Runs the built program as a process for the tests of whole runs: with
// exactly the given environment and working directory, standard input from
// a text and both output streams in files (so neither is a terminal).
#ifndef MARROWKIT_CLI_TESTS_PROGRAM_RUNNER_H_
#define MARROWKIT_CLI_TESTS_PROGRAM_RUNNER_H_

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/tests/test_support.h"

namespace marrowkit::cli::testing {

inline const std::string kProgram = MARROWKIT_BINARY_DIR "/cli/marrowkit";

struct Outcome {
  // The exit status, 1000 plus the signal number when a signal ended the
  // program, -1 when it could not be started.
  int exit_code = -1;
  std::string out;
  std::string err;
};

// One run of the program, started by the constructor.
class RunningProgram {
 public:
  RunningProgram(std::vector<std::string> args, const std::map<std::string, std::string>& env, const std::string& cwd,
                 std::string_view input = "");
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
  // Waits for the program unless wait() did.
  ~RunningProgram();

  pid_t pid() const {
    return pid_;
  }
  // Whether it has not ended yet (it is not waited for).
  bool running() const;
  // What it has written to standard error so far.
  std::string err() const {
    return err_.content();
  }
  // Waits for it to end.
  Outcome wait();

 private:
  MemoryFile in_;
  MemoryFile out_;
  MemoryFile err_;
  pid_t pid_ = -1;
};

// Starts the program and waits for it.
Outcome run_program(std::vector<std::string> args, const std::map<std::string, std::string>& env,
                    const std::string& cwd, std::string_view input = "");

// The exit status of the child `pid` (as in Outcome), once it has ended.
int exit_code_of(pid_t pid);

// Pointers to the strings' characters, then a null pointer, for exec.
std::vector<char*> c_strings(std::vector<std::string>& strings);

}  // namespace marrowkit::cli::testing

#endif  // MARROWKIT_CLI_TESTS_PROGRAM_RUNNER_H_
