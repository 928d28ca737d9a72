// POSIX systems: ffmpeg found on PATH and started by posix_spawn, the
// frames into its standard input through a pipe, the output's temporary file
// handed to it as descriptor 3.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "front/record/detail/video.h"

extern char** environ;

namespace yex {

std::string FindProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (dir.empty()) dir.push_back('.');  // an empty entry is the current folder
    std::string candidate = dir + "/" + program;
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

const char* const FfmpegEncoder::kNotFound = ", which is not installed (on Debian: apt install ffmpeg)";

void FfmpegEncoder::Start(const std::string& program, std::vector<std::string>& args, OutputFile& out) {
  int fds[2];
  if (pipe(fds) != 0) throw FileError(std::string("cannot start ffmpeg: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fileno(out.stream()), 3);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    throw FileError("cannot start " + program + ": " + std::strerror(rc));
  }
  pid_ = pid;
  pipe_ = fds[1];
#ifdef F_SETPIPE_SZ
  // A pipe of 64 KB wakes ffmpeg for every twelfth of a frame; one of 1 MiB
  // lets both sides work in long stretches. Where it cannot grow, it works
  // as it is.
  (void)fcntl(pipe_, F_SETPIPE_SZ, 1 << 20);
#endif
}

long FfmpegEncoder::WriteSome(const uint8_t* data, size_t size) {
  for (;;) {
    ssize_t n = ::write(pipe_, data, size);
    if (n >= 0 || errno != EINTR) return long(n);
  }
}

void FfmpegEncoder::ClosePipe() {
  if (pipe_ >= 0) ::close(pipe_);
  pipe_ = -1;
}

void FfmpegEncoder::Kill() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
}

FfmpegEncoder::ExitStatus FfmpegEncoder::Wait() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) throw FileError(std::string("lost ffmpeg: ") + std::strerror(errno));
  }
  pid_ = -1;
  ExitStatus exit;
  if (WIFSIGNALED(status)) exit.signal = WTERMSIG(status);
  exit.failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  exit.code = unsigned(WEXITSTATUS(status));
  return exit;
}

}  // namespace yex
