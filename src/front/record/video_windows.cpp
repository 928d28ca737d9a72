// Windows: ffmpeg.exe, found on PATH, started by CreateProcess with its
// arguments quoted into one command line (no shell sees them). It writes the
// output's temporary file by name, which is opened for sharing; the frames
// go into its standard input through a pipe.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <windows.h>

#include "front/record/detail/command_line.h"
#include "front/record/detail/video.h"

namespace yex {

// Tries the PATH entries from left to right and returns the first that holds a regular file of
// that name with .exe added. An unset PATH counts as one empty entry, so nothing is found.
std::string FindProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  std::string name = program + ".exe";
  size_t start = 0;
  for (;;) {
    size_t end = dirs.find(';', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
    if (!dir.empty()) {
      std::string candidate = dir + "\\" + name;
      // With an error code, an entry that cannot be looked at counts as no match and does not
      // throw.
      std::error_code error;
      if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

namespace {

std::string LastError() { return "error " + std::to_string(GetLastError()); }

// A handle the child may inherit, standing for one of ours; null if ours
// is not there.
HANDLE Inheritable(HANDLE ours) {
  HANDLE copy = nullptr;
  if (ours == nullptr || ours == INVALID_HANDLE_VALUE) return nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), ours, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

}  // namespace

const char* const FfmpegEncoder::kNotFound = ", and no ffmpeg.exe is on the PATH";

void FfmpegEncoder::Start(const std::string& program, std::vector<std::string>& args, OutputFile& out) {
  // The output by its name: the temporary file, or the device written in
  // place.
  args.back() = "file:" + (out.temporaryPath().empty() ? out.path() : out.temporaryPath());
  std::string line = WindowsCommandLine(args);

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 20)) throw FileError("cannot start ffmpeg: " + LastError());
  SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE errors = Inheritable(GetStdHandle(STD_ERROR_HANDLE));

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = readEnd;
  startup.hStdOutput = errors;
  startup.hStdError = errors;
  PROCESS_INFORMATION process{};
  bool started = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                &process);
  std::string why = started ? "" : LastError();
  CloseHandle(readEnd);
  if (errors != nullptr) CloseHandle(errors);
  if (!started) {
    CloseHandle(writeEnd);
    throw FileError("cannot start " + program + ": " + why);
  }
  CloseHandle(process.hThread);
  process_ = process.hProcess;
  pipe_ = _open_osfhandle(intptr_t(writeEnd), _O_WRONLY | _O_BINARY);
  if (pipe_ < 0) {
    CloseHandle(writeEnd);
    Stop();
    throw FileError("cannot start ffmpeg: no descriptor for its pipe");
  }
}

long FfmpegEncoder::WriteSome(const uint8_t* data, size_t size) {
  return _write(pipe_, data, unsigned(std::min<size_t>(size, 1 << 30)));
}

void FfmpegEncoder::ClosePipe() {
  if (pipe_ >= 0) _close(pipe_);
  pipe_ = -1;
}

void FfmpegEncoder::Kill() {
  if (process_ != nullptr) {
    TerminateProcess(HANDLE(process_), 1);
    WaitForSingleObject(HANDLE(process_), INFINITE);
    CloseHandle(HANDLE(process_));
    process_ = nullptr;
  }
}

FfmpegEncoder::ExitStatus FfmpegEncoder::Wait() {
  ExitStatus exit;
  if (process_ == nullptr) return exit;
  HANDLE process = HANDLE(process_);
  process_ = nullptr;
  DWORD code = 1;
  bool known = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
  CloseHandle(process);
  if (!known) throw FileError("lost ffmpeg: " + LastError());
  exit.failed = code != 0;
  exit.code = code;
  return exit;
}

}  // namespace yex
