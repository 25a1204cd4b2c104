/*
 * Starts the built program as a child process with its three standard streams redirected to files,
 * and collects its exit status and output. The constructor spawns, and wait() or else the
 * destructor reaps the child, so pid_ is positive only while there is a child left to wait for.
 */
#include "cli/tests/program_runner.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

namespace marrowkit::cli::testing {
namespace {

std::vector<std::string> environment(const std::map<std::string, std::string>& env) {
  std::vector<std::string> entries;
  for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
  return entries;
}

}  // namespace

// The pointers refer into the given strings, which must stay alive and unchanged while the result
// is used.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

int exit_code_of(pid_t pid) {
  int status = 0;
  // A signal handled by the test process can interrupt the wait, which is then simply repeated.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program killed by SIGINT gives 1002, distinct from one that catches it and exits with 130.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

RunningProgram::RunningProgram(std::vector<std::string> args, const std::map<std::string, std::string>& env,
                               const std::string& cwd, std::string_view input)
    : in_(input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_.fd(), 0);
  posix_spawn_file_actions_adddup2(&actions, out_.fd(), 1);
  posix_spawn_file_actions_adddup2(&actions, err_.fd(), 2);
  // Changes the directory in the child only; the test process keeps its own.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  args.insert(args.begin(), kProgram);
  std::vector<std::string> env_entries = environment(env);
  pid_t pid = 0;
  // On failure pid_ stays -1, and wait() then returns the default Outcome with exit code -1. The
  // temporary pointer arrays live until the call has returned.
  if (posix_spawn(&pid, kProgram.c_str(), &actions, nullptr, c_strings(args).data(), c_strings(env_entries).data()) ==
      0) {
    pid_ = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0) exit_code_of(pid_);
}

bool RunningProgram::running() const {
  siginfo_t info{};
  // WNOWAIT leaves an ended child to be reaped later, so its status is not lost. With WNOHANG,
  // si_pid remains 0 while the child still runs.
  return pid_ > 0 && ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

Outcome RunningProgram::wait() {
  if (pid_ <= 0) return {};
  const int code = exit_code_of(pid_);
  // Keeps the destructor from waiting for the same child again.
  pid_ = -1;
  return {code, out_.content(), err_.content()};
}

Outcome run_program(std::vector<std::string> args, const std::map<std::string, std::string>& env,
                    const std::string& cwd, std::string_view input) {
  return RunningProgram(std::move(args), env, cwd, input).wait();
}

}  // namespace marrowkit::cli::testing
