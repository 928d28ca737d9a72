// yexintro door on the real clock, as a board starts it, where what is
// checked is time: a caller's closed input ends it at once, and the
// information screen stays up for its pause. tests/unit/door_session_test.cpp
// checks the same of the session to the tick, on its own time.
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

#include "test_support.h"

extern char** environ;

namespace {

// The board closing the caller's input is the caller gone: the door ends at
// once, quietly, with exit code 1.
TEST(DoorStdioTest, ClosedInputIsAHangUp) {
  yextest::PipeRun run = yextest::RunDoorOnPipes(YEX_BINARY, {"--effect", "trail", "--palette", "off"}, 2.0, true);
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "");
  EXPECT_LT(run.endedAfterClose, 1.0);
}

// The information screen stays up for the caller after the intro: until a
// key pressed once it is out (not one typed ahead), or the pause's end; a
// board that pauses itself asks for none.
struct PauseCase {
  const char* name;
  std::vector<std::string> options;
  std::string firstKeys;  // at 2 s, in the effect
  double keyAfter;        // a key this long after the screen is out; -1 none
  bool hangUp;            // the input closed then instead
  int code;
  double atLeast, atMost;  // the door's end after the screen is out
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class DoorPauseTest : public testing::TestWithParam<PauseCase> {};

TEST_P(DoorPauseTest, TheInformationScreenStaysUp) {
  const PauseCase& c = GetParam();
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<std::string> args = {YEX_BINARY, "door", "--effect", "wave", "--palette", "off"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  auto start = std::chrono::steady_clock::now();
  auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  std::string received;
  bool keyed = false, acted = false;
  double shownAt = -1, endedAt = -1;
  while (since() < 60) {
    if (!keyed && since() >= 2) keyed = write(in[1], c.firstKeys.data(), c.firstKeys.size()) > 0;
    if (shownAt >= 0 && !acted && c.keyAfter >= 0 && since() >= shownAt + c.keyAfter) {
      if (c.hangUp) {
        close(in[1]);
        in[1] = -1;
      } else {
        EXPECT_EQ(write(in[1], "y", 1), 1);
      }
      acted = true;
    }
    pollfd p{out[0], POLLIN, 0};
    poll(&p, 1, 10);
    char buffer[65536];
    if (!(p.revents & (POLLIN | POLLHUP))) continue;
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) {
      endedAt = since();
      break;
    }
    received.append(buffer, size_t(n));
    if (shownAt < 0 && received.find("MSX-Emulator.") != std::string::npos) shownAt = since();
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  ASSERT_GE(shownAt, 0) << "no information screen";
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), c.code);
  EXPECT_GE(endedAt - shownAt, c.atLeast);
  EXPECT_LE(endedAt - shownAt, c.atMost);
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, DoorPauseTest,
    testing::Values(PauseCase{"by_default_until_a_key", {}, "x", 2.0, false, 0, 1.9, 5},
                    PauseCase{"until_its_time_out", {"--pause", "2"}, "x", -1, false, 0, 1.9, 5},
                    PauseCase{"not_for_a_key_typed_ahead", {"--pause", "2"}, "xy", -1, false, 0, 1.9, 5},
                    PauseCase{"none_for_a_board_that_pauses_itself", {"--pause", "0"}, "x", -1, false, 0, 0, 1},
                    PauseCase{"a_hang_up_in_it", {}, "x", 1.0, true, 1, 0.9, 3}),
    [](const testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

}  // namespace
