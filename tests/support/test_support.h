// Helpers for running pieces of the intro on a virtual machine in a test.
#ifndef YEX_TESTS_SUPPORT_TEST_SUPPORT_H
#define YEX_TESTS_SUPPORT_TEST_SUPPORT_H

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "pc/machine.h"

namespace yextest {

// A machine on the virtual clock in 80x25 text, light grey on black.
yex::MachineConfig DefaultConfig();

// Runs `body` after the runtime's start-up; returns the exit code.
int RunOnMachine(const std::function<void()>& body, yex::MachineConfig config = DefaultConfig());

// Runs `body` after start-up and the graphics mode set (a fresh adapter).
void RunInGraphics(const std::function<void()>& body, yex::MachineConfig config = DefaultConfig());

// Runs a program and collects its standard output and exit code.
struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};
ProcessResult RunProcess(const std::vector<std::string>& args, const std::string& stdinText = "");

// The same run with no privileges: run as root, a forked child becomes the
// user nobody (65534) before it starts the program, for whom files' modes
// hold; run as anyone else, as they are. Standard input is empty.
inline constexpr unsigned kUnprivilegedId = 65534;
ProcessResult RunProcessUnprivileged(const std::vector<std::string>& args);
// Whom RunProcessUnprivileged runs as.
uid_t UnprivilegedUser();

// `binary door OPTIONS` with a caller on standard input and output (pipes,
// as some boards give them): the key after `keyAfter` seconds, or the input
// closed then (a hang-up).
struct PipeRun {
  int code = -1;
  std::string out, err;
  double endedAfterClose = -1;
};

PipeRun RunDoorOnPipes(const std::string& binary, const std::vector<std::string>& options, double keyAfter,
                       bool hangUp);

std::string ReadFile(const std::string& path);
// The file as `bytes`, made or replaced.
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace yextest

#endif
