// yexintro door as a board starts it: drop files and handles it cannot use,
// and a caller on standard input and output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "door_terminal.h"
#include "environment.h"
#include "test_support.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

const std::string kYexintro = yextest::TestedProgram(YEX_BINARY);

struct BadCase {
  const char* name;
  std::string dropFile;  // written to a file whose path replaces DROP in the arguments; none when empty
  std::vector<std::string> args;
  std::string message;  // a part of the one line on standard error
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class DoorCommandTest : public testing::TestWithParam<BadCase> {};

TEST_P(DoorCommandTest, SaysWhatIsWrongOnceAndExits2) {
  const BadCase& c = GetParam();
  std::string dir = testing::TempDir() + "yex-door-command-" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  std::string drop = dir + "/door32.sys";
  if (!c.dropFile.empty()) std::ofstream(drop) << c.dropFile;
  std::vector<std::string> args = {kYexintro};
  for (const std::string& a : c.args) args.push_back(a == "DROP" ? drop : a == "DIR" ? dir : a);
  yextest::ProcessResult r = yextest::RunProcess(args);
  std::remove(drop.c_str());
  rmdir(dir.c_str());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err.rfind("yexintro: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Boards, DoorCommandTest,
    testing::Values(
        BadCase{"no_drop_file", "", {"door", "DROP"}, "cannot read the drop file"},
        BadCase{"no_drop_file_in_the_node_directory", "", {"door", "DIR/node9"}, "cannot read the drop file"},
        BadCase{"malformed", "telnet\n5\n9600\n", {"door", "DROP"}, "cannot be used: line 1"},
        BadCase{"too_short", "2\n5\n", {"door", "DROP"}, "cannot be used: it has 2 lines"},
        BadCase{"handle_not_open", "2\n987\n9600\n", {"door", "DROP"}, "handle 987 is not open"},
        // Standard input is a file here, not a socket.
        BadCase{"handle_not_a_socket", "2\n0\n9600\n", {"door", "DROP"}, "handle 0 is not a socket"},
        // Standard input and output are pipes here, not the caller's.
        BadCase{
            "handle_minus_one_not_the_callers", "2\n-1\n9600\n", {"door", "DROP"}, "neither a terminal nor a socket"},
        BadCase{"handle_below_minus_one", "2\n-2\n9600\n", {"door", "DROP"}, "is -2, which is no file"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(DoorStdioTest, ACallerOnStandardInputAndOutput) {
  yextest::PipeRun run = yextest::RunDoorOnPipes(kYexintro, {"--effect", "wave", "--palette", "off", "--pause", "0"},
                                                 2.0, false);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // No telnet on standard input and output: the board speaks it.
  EXPECT_EQ(run.out.find('\xFF'), std::string::npos);
  yextest::DoorTerminal t;
  t.Feed(run.out);
  EXPECT_EQ(t.RowText(0), "                              YEX BBS #1 Intro");
  EXPECT_EQ(t.RowText(22), "                  Also major support for the MSX-Emulator.");
  EXPECT_EQ(t.cursorRow(), 22);
  EXPECT_EQ(t.cursorColumn(), 58);
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_EQ(t.unknown(), 0);
}

// A door on a terminal (the board's pseudo-terminal) gives the terminal its
// modes and flags back however a signal ends it, then ends as the signal
// does; a hang-up is the caller gone, exit code 1. A signal ignored at the
// start (nohup) stays ignored: that door runs on to the caller's key.
struct SignalCase {
  const char* name;
  int sig;
  bool ignoredAtStart;
  int code;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

// The door on `slave` as its standard input, output and error, `sig`
// ignored in it from the start when asked.
pid_t StartDoorOnTerminal(int master, int slave, int ignoredSig) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_adddup2(&actions, slave, fd);
  posix_spawn_file_actions_addclose(&actions, master);
  std::vector<std::string> args = {kYexintro, "door", "--effect", "trail", "--palette", "off", "--pause", "0"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // An ignored disposition is what the door inherits across exec.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  if (ignoredSig != 0) sigaction(ignoredSig, &ignore, &old);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  if (ignoredSig != 0) sigaction(ignoredSig, &old, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

class DoorSignalTest : public testing::TestWithParam<SignalCase> {};

TEST_P(DoorSignalTest, TheTerminalGetsItsModesBack) {
  const SignalCase& c = GetParam();
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  tcgetattr(slave, &before);
  const int flagsBefore = fcntl(slave, F_GETFL);
  pid_t pid = StartDoorOnTerminal(master, slave, c.ignoredAtStart ? c.sig : 0);
  ASSERT_GT(pid, 0);

  auto start = std::chrono::steady_clock::now();
  auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  bool raw = false, signalled = false, keyed = false;
  int status = 0;
  pid_t ended = 0;
  while (ended == 0 && since() < 30) {
    pollfd p{master, POLLIN, 0};
    char buffer[65536];
    if (poll(&p, 1, 20) > 0 && read(master, buffer, sizeof buffer) > 0 && !signalled) {
      // Output comes once the door has the terminal: the modes are its own.
      termios during{};
      tcgetattr(slave, &during);
      raw = !(during.c_lflag & ECHO) && (fcntl(slave, F_GETFL) & O_NONBLOCK);
      signalled = kill(pid, c.sig) == 0;
    }
    if (signalled && !keyed && c.ignoredAtStart && since() > 2) keyed = write(master, "x", 1) == 1;
    ended = waitpid(pid, &status, WNOHANG);
  }
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  termios after{};
  tcgetattr(slave, &after);
  const int flagsAfter = fcntl(slave, F_GETFL);
  close(slave);
  close(master);

  EXPECT_TRUE(raw) << "the door never had the terminal";
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), c.code);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
  EXPECT_EQ(flagsAfter, flagsBefore);
}

INSTANTIATE_TEST_SUITE_P(Signals, DoorSignalTest,
                         testing::Values(SignalCase{"term", SIGTERM, false, 128 + SIGTERM},
                                         SignalCase{"int", SIGINT, false, 128 + SIGINT},
                                         SignalCase{"hangup_is_the_caller_gone", SIGHUP, false, 1},
                                         SignalCase{"hangup_ignored_under_nohup", SIGHUP, true, 0}),
                         [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// --- a terminal the door writes to -------------------------------------------

// The door writes CR LF itself: a terminal it writes to takes the bytes as
// they are while the door runs (no CR CR LF from its output processing),
// and has its modes back afterwards, however the door's input comes.
struct OutputCase {
  const char* name;
  enum { Stdio, InputFromAPipe, SerialHandle } how;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class DoorTerminalOutputTest : public testing::TestWithParam<OutputCase> {};

TEST_P(DoorTerminalOutputTest, GoesOutAsItIsWritten) {
  const OutputCase& c = GetParam();
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  tcgetattr(slave, &before);
  ASSERT_TRUE(before.c_oflag & OPOST) << "a new pseudo-terminal processes its output";
  if (c.how == OutputCase::SerialHandle) {
    // A board gives a serial line's input raw, and may leave its output
    // processing on.
    const tcflag_t output = before.c_oflag;
    cfmakeraw(&before);
    before.c_oflag = output;
    tcsetattr(slave, TCSANOW, &before);
  }
  int keys[2] = {-1, -1};
  ASSERT_EQ(pipe(keys), 0);
  std::string dir = testing::TempDir() + "yex-door-output-" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  std::string drop = dir + "/door32.sys";
  std::vector<std::string> args = {kYexintro, "door"};
  if (c.how == OutputCase::SerialHandle) {
    std::ofstream(drop) << "1\r\n" << slave << "\r\n0\r\n";
    args.push_back(drop);
  }
  for (const char* a : {"--effect", "wave", "--palette", "off", "--pause", "0"}) args.push_back(a);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int devNull = open("/dev/null", O_RDWR);
  const int in = c.how == OutputCase::Stdio ? slave : c.how == OutputCase::InputFromAPipe ? keys[0] : devNull;
  const int out = c.how == OutputCase::SerialHandle ? devNull : slave;
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, devNull, 2);
  for (int fd : {master, keys[0], keys[1], devNull}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(keys[0]);
  close(devNull);

  auto start = std::chrono::steady_clock::now();
  auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  std::string received;
  auto drain = [&] {
    char buffer[65536];
    for (pollfd p{master, POLLIN, 0}; poll(&p, 1, 20) > 0;) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, size_t(n));
    }
  };
  bool keyed = false;
  int status = 0;
  pid_t ended = 0;
  while (ended == 0 && since() < 60) {
    drain();
    if (!keyed && !received.empty() && since() > 2) {
      keyed = write(c.how == OutputCase::InputFromAPipe ? keys[1] : master, "x", 1) == 1;
    }
    ended = waitpid(pid, &status, WNOHANG);
  }
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  drain();
  termios after{};
  tcgetattr(slave, &after);
  close(keys[1]);
  close(slave);
  close(master);
  std::remove(drop.c_str());
  rmdir(dir.c_str());

  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), 0);
  EXPECT_NE(received.find("Also major support for the MSX-Emulator."), std::string::npos);
  EXPECT_EQ(received.find("\r\r\n"), std::string::npos);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

INSTANTIATE_TEST_SUITE_P(Terminals, DoorTerminalOutputTest,
                         testing::Values(OutputCase{"standard_input_and_output", OutputCase::Stdio},
                                         OutputCase{"input_from_a_pipe", OutputCase::InputFromAPipe},
                                         OutputCase{"a_serial_line_by_its_handle", OutputCase::SerialHandle}),
                         [](const testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// --- a board's signals on the caller's socket ----------------------------------

// The door on the caller's end of a socket pair, as a board starts it for a
// telnet caller: a drop file with the descriptor, inherited.
struct SocketDoor {
  pid_t pid = -1;
  int caller = -1;  // the caller's end
  std::string dir;
};

SocketDoor StartDoorOnSocket(const std::string& dropFile, const std::vector<std::string>& options, int* doorEnd) {
  SocketDoor d;
  int fds[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  d.caller = fds[1];
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  d.dir = testing::TempDir() + "yex-door-socket-" + std::to_string(getpid());
  mkdir(d.dir.c_str(), 0700);
  std::string drop = d.dir + "/door32.sys";
  std::string text = dropFile;
  for (size_t at; (at = text.find("FD")) != std::string::npos;) text.replace(at, 2, std::to_string(fds[0]));
  std::ofstream(drop) << text;
  std::vector<std::string> args = {kYexintro, "door", drop};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  EXPECT_EQ(posix_spawn(&d.pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  if (doorEnd != nullptr) {
    *doorEnd = fds[0];
  } else {
    close(fds[0]);
  }
  return d;
}

// Reads what the door sends until `done` says so or the door closes the
// line; 60 s at most.
void ReadCaller(int fd, std::string& received, const std::function<bool(double)>& done) {
  auto start = std::chrono::steady_clock::now();
  auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  char buffer[65536];
  while (since() < 60 && !done(since())) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      received.append(buffer, size_t(n));
    } else if (n == 0 || errno != EAGAIN) {
      return;
    }
  }
}

int EndOf(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 3000 && waitpid(pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(10ms);
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The caller's data, telnet's commands taken out.
std::string WithoutTelnet(const std::string& wire) {
  std::string data;
  for (size_t i = 0; i < wire.size(); ++i) {
    if (uint8_t(wire[i]) != 0xFF || i + 1 >= wire.size()) {
      data += wire[i];
    } else if (uint8_t(wire[i + 1]) == 0xFF) {
      data += wire[++i];
    } else {
      i += uint8_t(wire[i + 1]) >= 251 ? 2 : 1;
    }
  }
  return data;
}

// A board that bridges the caller's socket to the door, having done telnet
// itself, writes a drop file of type 2: the door's line is no telnet, and
// the caller sees no negotiation.
TEST(DoorSocketTest, APeerThatIsNotTelnetSeesNoNegotiation) {
  SocketDoor door = StartDoorOnSocket("2\r\nFD\r\n0\r\n", {"--effect", "wave", "--palette", "off", "--pause", "0"},
                                      nullptr);
  ASSERT_GT(door.pid, 0);
  std::string received;
  bool keyed = false;
  ReadCaller(door.caller, received, [&](double now) {
    if (!keyed && now > 2) keyed = send(door.caller, "x", 1, MSG_NOSIGNAL) == 1;
    return false;
  });
  const int code = EndOf(door.pid);
  close(door.caller);
  std::remove((door.dir + "/door32.sys").c_str());
  rmdir(door.dir.c_str());
  EXPECT_EQ(code, 0);
  EXPECT_EQ(received.find('\xFF'), std::string::npos);
  yextest::DoorTerminal t;
  t.Feed(received);
  EXPECT_EQ(t.RowText(22), "                  Also major support for the MSX-Emulator.");
  EXPECT_EQ(t.unknown(), 0);
}

// A board that runs the door on standard input and output may write a
// drop file of type 2 with the handle -1: the door takes them for the
// caller's line where they are a socket or a terminal, and says so with
// --verbose.
struct StdioHandleCase {
  const char* name;
  bool terminal;  // a pseudo-terminal; a socket otherwise
  std::string says;
};

void PrintTo(const StdioHandleCase& c, std::ostream* os) { *os << c.name; }

class DoorStdioHandleTest : public testing::TestWithParam<StdioHandleCase> {};

TEST_P(DoorStdioHandleTest, IsTheCallersLine) {
  const StdioHandleCase& c = GetParam();
  int caller = -1, door = -1;
  if (c.terminal) {
    ASSERT_EQ(openpty(&caller, &door, nullptr, nullptr, nullptr), 0);
  } else {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    door = fds[0];
    caller = fds[1];
  }
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  std::string dir = testing::TempDir() + "yex-door-stdio-" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  std::string drop = dir + "/door32.sys";
  std::ofstream(drop) << "2\r\n-1\r\n0\r\n";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, door, 0);
  posix_spawn_file_actions_adddup2(&actions, door, 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  for (int fd : {door, caller, err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<std::string> args = {kYexintro, "door",      drop,  "--verbose", "--effect",
                                   "wave",    "--palette", "off", "--pause",   "0"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(err[1]);
  if (!c.terminal) close(door);  // the pty's end stays open, or the door's end of it hangs up
  std::string received;
  bool keyed = false;
  auto start = std::chrono::steady_clock::now();
  auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  int status = 0;
  pid_t ended = 0;
  while (ended == 0 && since() < 60) {
    if (!keyed && !received.empty() && since() > 2) keyed = write(caller, "x", 1) == 1;
    pollfd p{caller, POLLIN, 0};
    char buffer[65536];
    if (poll(&p, 1, 20) > 0) {
      ssize_t n = read(caller, buffer, sizeof buffer);
      if (n > 0) received.append(buffer, size_t(n));
    }
    ended = waitpid(pid, &status, WNOHANG);
  }
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
  close(err[0]);
  if (c.terminal) close(door);
  close(caller);
  std::remove(drop.c_str());
  rmdir(dir.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), 0) << said;
  EXPECT_NE(received.find("Also major support for the MSX-Emulator."), std::string::npos);
  EXPECT_NE(said.find(c.says), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DoorStdioHandleTest,
    testing::Values(StdioHandleCase{"a_socket", false, "the caller is on standard input and output (a socket)"},
                    StdioHandleCase{"a_terminal", true, "the caller is on standard input and output (a terminal)"}),
    [](const testing::TestParamInfo<StdioHandleCase>& info) { return std::string(info.param.name); });

struct SocketSignalCase {
  const char* name;
  int sig;
  int code;
};

void PrintTo(const SocketSignalCase& c, std::ostream* os) { *os << c.name; }

class DoorSocketSignalTest : public testing::TestWithParam<SocketSignalCase> {};

// A board ends a door before its time with a signal: SIGTERM on its
// time-out, SIGHUP when the caller's line drops. The caller's terminal gets
// its own colours, the cursor and the default attributes back first; a
// hang-up ends the door quietly with 1, as on a terminal.
TEST_P(DoorSocketSignalTest, GivesTheCallersTerminalBack) {
  const SocketSignalCase& c = GetParam();
  SocketDoor door = StartDoorOnSocket("2\r\nFD\r\n0\r\n", {"--effect", "wave", "--palette", "on"}, nullptr);
  ASSERT_GT(door.pid, 0);
  std::string received;
  double signalledAt = -1;
  ReadCaller(door.caller, received, [&](double now) {
    // Into the effect, the palette in use.
    if (signalledAt < 0 && now > 2 && received.find("\x1b]4;") != std::string::npos) {
      EXPECT_EQ(kill(door.pid, c.sig), 0);
      signalledAt = now;
    }
    return false;
  });
  const int code = EndOf(door.pid);
  close(door.caller);
  std::remove((door.dir + "/door32.sys").c_str());
  rmdir(door.dir.c_str());
  ASSERT_GE(signalledAt, 0) << "the door never set the palette";
  EXPECT_EQ(code, c.code);
  yextest::DoorTerminal t;
  t.Feed(WithoutTelnet(received));
  EXPECT_EQ(t.palette(), yextest::DoorTerminal::VgaPalette());
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_TRUE(t.attributesDefault());
}

INSTANTIATE_TEST_SUITE_P(Signals, DoorSocketSignalTest,
                         testing::Values(SocketSignalCase{"term", SIGTERM, 128 + SIGTERM},
                                         SocketSignalCase{"hangup_is_the_caller_gone", SIGHUP, 1},
                                         SocketSignalCase{"int", SIGINT, 128 + SIGINT}),
                         [](const testing::TestParamInfo<SocketSignalCase>& info) {
  return std::string(info.param.name);
});

}  // namespace
