/*
 * Runs code under test either inside the test process, on a machine with a virtual clock, or as a
 * child program whose output and exit code are brought back. Plain runs hand the child temporary
 * files as its standard streams, wait for it to end, then rewind and read them, so output of any
 * length cannot block it. The door run uses pipes instead, because the test has to act while the
 * child is still running, and so it must keep draining them. An end by signal is reported as 128
 * plus the signal's number, as a shell does.
 */
#include "test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "runtime/runtime.h"
#include "vga/buffers.h"

// Handed to posix_spawn, so that variables a test has changed with setenv reach the child.
extern char** environ;

namespace yextest {

yex::MachineConfig DefaultConfig() {
  yex::MachineConfig c;
  c.timeOfDay = 0;
  return c;
}

// The machine lives only for this call: `body` has to copy out whatever the test checks
// afterwards.
int RunOnMachine(const std::function<void()>& body, yex::MachineConfig config) {
  yex::Machine machine(yex::MakeVirtualClock(), config);
  machine.captureStdout = true;
  return machine.RunWith([&] {
    RuntimeStartUp();
    body();
  });
}

// The exit code of the run is dropped here; a test that needs it calls RunOnMachine.
void RunInGraphics(const std::function<void()>& body, yex::MachineConfig config) {
  RunOnMachine(
      [&] {
    SetGraphicsMode();
    body();
      },
      config);
}

// A file that cannot be opened gives "", the same as an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Reads from the descriptor's present offset to the end or the first error; the caller rewinds
// before and closes after.
static std::string Slurp(int fd) {
  std::string s;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
  return s;
}

// A child's standard output and error, each caught in a temporary file.
struct CapturedOutput {
  char outName[32] = "/tmp/yex-test-out-XXXXXX";
  char errName[32] = "/tmp/yex-test-err-XXXXXX";
  // mkstemp writes the real name over the X's, so the names must be declared, and thus
  // initialised, before the descriptors.
  int outFd = mkstemp(outName);
  int errFd = mkstemp(errName);

  // Waits for `pid` (none when it is not above 0), then takes what it wrote
  // and removes the files.
  void Finish(pid_t pid, ProcessResult& r) {
    if (pid > 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      // An end by SIGTERM (15) gives 143.
      r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // The child wrote through the same open file, so the shared offset stands at the end of its
    // output; without the rewind nothing would be read.
    lseek(outFd, 0, SEEK_SET);
    lseek(errFd, 0, SEEK_SET);
    r.out = Slurp(outFd);
    r.err = Slurp(errFd);
    close(outFd);
    close(errFd);
    unlink(outName);
    unlink(errName);
  }
};

// The run in a forked child that gives up root first, for the files' modes
// to hold; otherwise as RunProcess.
ProcessResult RunProcessUnprivileged(const std::vector<std::string>& args) {
  // Only root can change to another user; anyone else is already held to the files' modes.
  if (geteuid() != 0) return RunProcess(args);
  CapturedOutput captured;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ProcessResult r;
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(captured.outFd, 1);
    dup2(captured.errFd, 2);
    // Groups go first, the user last: once the user is no longer root, the process may not change
    // its groups. 126 marks a failure here, 127 a program that could not be started.
    if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  captured.Finish(pid, r);
  return r;
}

// Has to make the same choice as RunProcessUnprivileged, which changes user only when started as
// root.
uid_t UnprivilegedUser() { return geteuid() == 0 ? kUnprivilegedId : geteuid(); }

ProcessResult RunProcess(const std::vector<std::string>& args, const std::string& stdinText) {
  CapturedOutput captured;
  char inName[] = "/tmp/yex-test-in-XXXXXX";
  int inFd = mkstemp(inName);
  if (write(inFd, stdinText.data(), stdinText.size()) != ssize_t(stdinText.size())) throw std::runtime_error("stdin");
  // The child inherits this offset and would otherwise start at the end of its input.
  lseek(inFd, 0, SEEK_SET);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inFd, 0);
  posix_spawn_file_actions_adddup2(&actions, captured.outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, captured.errFd, 2);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // A failed spawn leaves pid at -1, so Finish skips the wait and exitCode keeps its initial -1.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ProcessResult r;
  captured.Finish(pid, r);
  close(inFd);
  unlink(inName);
  return r;
}

PipeRun RunDoorOnPipes(const std::string& binary, const std::vector<std::string>& options, double keyAfter,
                       bool hangUp) {
  int in[2], out[2], err[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The child must not keep the originals: with its own copy of in[1] open, it would never see its
  // input end when the test closes that pipe.
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<std::string> args = {binary, "door"};
  args.insert(args.end(), options.begin(), options.end());
  // These pointers lead into the strings of `args`, which must not change until the spawn is done.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // With the test's copies of the write ends closed, reading gives end of file once the child's
  // side is gone; the loop below relies on that for standard output.
  close(out[1]);
  close(err[1]);
  PipeRun run;
  auto start = std::chrono::steady_clock::now();
  auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  bool acted = false;
  double closedAt = -1;
  for (bool open = true; open && since() < 30;) {
    if (!acted && since() >= keyAfter) {
      if (hangUp) {
        close(in[1]);
        // Marks the end as closed, so that it is not closed a second time after the loop.
        in[1] = -1;
        closedAt = since();
      } else {
        EXPECT_EQ(write(in[1], "x", 1), 1);
      }
      acted = true;
    }
    pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    // Waits 20 ms at most, so that the time for the key is noticed even while the door is silent.
    poll(p, 2, 20);
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      // A closed pipe may report POLLHUP without POLLIN; the read then returns 0. Only the end of
      // standard output ends the loop, since standard error may close earlier.
      if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = read(p[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? run.out : run.err).append(buffer, size_t(n));
      } else if (i == 0) {
        open = false;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Counted from the hang-up until the child has been waited for; it stays -1 when a key was sent.
  if (closedAt >= 0) run.endedAfterClose = since() - closedAt;
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);
  return run;
}

}  // namespace yextest
