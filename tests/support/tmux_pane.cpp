/*
 * Drives a tmux server through shell commands. The pane's operations all end in Tmux, which builds
 * one command line and hands it to Shell. The constructor makes only the folder, so NewSession has
 * to come before keys, captures or formats. The destructor ends the server first and then removes
 * the folder with its socket.
 */
#include "tmux_pane.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace yextest {

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
  // added and the quoting opened again: a'b becomes 'a'\''b'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A last try, for a condition that came true during the final sleep.
  return done();
}

TmuxPane::TmuxPane(const std::string& prefix) {
  static int counter = 0;
  dir_ = std::string(::testing::TempDir()) + prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  mkdir(dir_.c_str(), 0700);
}

void TmuxPane::NewSession(int columns, int rows, const std::string& command) {
  Tmux("new-session -d -s t -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " + Quote(command));
  WaitFor([&] { return !Format("#{pane_pid}").empty(); });
}

TmuxPane::~TmuxPane() {
  Kill();
  Shell("rm -rf " + Quote(dir_));
}

std::string TmuxPane::Tmux(const std::string& args) {
  return Shell("LC_ALL=C.UTF-8 tmux -u -S " + Quote(dir_ + "/tmux.sock") + " -f /dev/null " + args + " 2>/dev/null");
}

void TmuxPane::Keys(const std::string& keys) { Tmux("send-keys -t t " + keys); }

void TmuxPane::Send(const std::string& line) {
  // With -l a line reading "Enter" is typed as letters, so the real Enter needs a call of its own.
  Keys("-l " + Quote(line));
  Keys("Enter");
}

std::string TmuxPane::Captured(const std::string& flags) { return Tmux("capture-pane -p " + flags + " -t t"); }

std::string TmuxPane::Format(const std::string& format) {
  std::string s = Tmux("display -p -t t " + Quote(format));
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

void TmuxPane::Kill() { Tmux("kill-server"); }

}  // namespace yextest
