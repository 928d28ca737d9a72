// The door as a caller meets it: this test plays the board. It listens on
// 127.0.0.1, a real telnet client connects from a tmux pane (through luit,
// so that code page 437 shows as a BBS terminal shows it), the board writes
// door32.sys with the accepted socket's descriptor and starts the door with
// that descriptor inherited. The pane is read as the caller sees it.
//
// And many callers at once: each its own door process, the CPU and memory
// each takes measured (YEX_DOOR_CALLERS callers, 10 by default).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/machine.h"
#include "pc/options.h"
#include "pc/textscreen.h"
#include "environment.h"
#include "tmux_pane.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using yextest::Quote;
using yextest::Shell;
using yextest::WaitFor;
std::string ReadFile(const std::string& path) { return yextest::FileText(path); }
const std::string kYexintro = yextest::TestedProgram(YEX_BINARY);

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A luit that shows code page 437 (Debian 12's own cannot; see
// scripts/install-luit.sh), or none.
std::string Luit() {
  std::vector<std::string> candidates;
  if (const char* env = std::getenv("YEX_LUIT")) candidates.push_back(env);
  candidates.push_back("/usr/local/lib/yex-luit/luit");
  candidates.push_back("luit");
  for (const std::string& luit : candidates) {
    if (Shell("printf '\\333' | " + Quote(luit) + " -encoding CP437 -c 2>/dev/null") == "\xE2\x96\x88") return luit;
  }
  return {};
}

bool HaveTelnet() { return !Shell("command -v telnet").empty(); }

// --- the pane ------------------------------------------------------------

// A cell as tmux reports it: its character and the colour numbers 0..15 of
// the 16 colours (bold makes the foreground bright, as a BBS terminal
// shows it), -1 for the terminal's default.
struct Cell {
  std::string glyph = " ";
  int fg = -1, bg = -1;
};

using Screen = std::vector<std::vector<Cell>>;

Screen ParseCapture(const std::string& text) {
  Screen grid;
  std::vector<Cell> row;
  int fg = -1, bg = -1;
  bool bold = false;
  auto finish = [&] {
    row.resize(80, Cell{" ", -1, bg});
    grid.push_back(row);
    row.clear();
  };
  for (size_t i = 0; i < text.size();) {
    unsigned char c = (unsigned char)text[i];
    if (c == '\n') {
      finish();
      ++i;
    } else if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = text.find_first_of("ABCDEFGHJKmsu", i + 2);
      if (end == std::string::npos) break;
      if (text[end] == 'm') {
        std::stringstream ss(text.substr(i + 2, end - i - 2));
        std::string item;
        std::vector<int> p;
        while (std::getline(ss, item, ';')) p.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
        if (p.empty()) p.push_back(0);
        for (int v : p) {
          if (v == 0) {
            fg = bg = -1;
            bold = false;
          } else if (v == 1) {
            bold = true;
          } else if (v == 22) {
            bold = false;
          } else if (v >= 30 && v <= 37) {
            fg = v - 30;
          } else if (v == 39) {
            fg = -1;
          } else if (v >= 40 && v <= 47) {
            bg = v - 40;
          } else if (v == 49) {
            bg = -1;
          } else if (v >= 90 && v <= 97) {
            fg = v - 90 + 8;
          }
        }
      }
      i = end + 1;
    } else {
      size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      int shown = fg < 0 ? -1 : (bold && fg < 8 ? fg + 8 : fg);
      row.push_back(Cell{text.substr(i, len), shown, bg});
      i += len;
    }
  }
  if (!row.empty()) finish();
  while (grid.size() < 25) grid.push_back(std::vector<Cell>(80));
  return grid;
}

std::string RowText(const std::vector<Cell>& row) {
  std::string s;
  for (const Cell& c : row) s += c.glyph;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

const std::string kUpper = "\xE2\x96\x80", kLower = "\xE2\x96\x84", kFull = "\xE2\x96\x88";
const std::string kLight = "\xE2\x96\x91", kMedium = "\xE2\x96\x92", kDark = "\xE2\x96\x93";

// The colours a cell shows (black for the default background).
std::set<int> Visible(const Cell& c) {
  int bg = c.bg < 0 ? 0 : c.bg;
  if (c.glyph == kFull) return {c.fg};
  if (c.glyph == kUpper || c.glyph == kLower || c.glyph == kLight || c.glyph == kMedium || c.glyph == kDark) {
    return {c.fg, bg};
  }
  return {bg};
}

// A tmux server and pane of 80x25 of our own, telnet in it through luit.
class CallerPane : public yextest::TmuxPane {
 public:
  CallerPane(const std::string& luit, int port) : TmuxPane("yex-door-test"), port_(port) {
    NewSession(80, 25,
               "env -i PATH=/usr/bin:/bin HOME=" + dir() + " TERM=xterm LC_ALL=C.UTF-8 " + Quote(luit) +
                   " -encoding CP437 telnet 127.0.0.1 " + std::to_string(port) + "; sleep 600");
  }
  Screen Capture() { return ParseCapture(Captured("-e -N")); }
  std::string Text() { return Captured("-J"); }
  // The caller hangs up: the terminal, luit and telnet go, and with them
  // the connection. Returns once telnet is gone, so that a loaded machine's
  // slow end of the caller's programs is not counted against the door.
  void HangUp() {
    Kill();
    Shell("for i in $(seq 400); do pgrep -f '[t]elnet 127.0.0.1 " + std::to_string(port_) +
          "$' >/dev/null || break; sleep 0.025; done");
  }

 private:
  int port_;
};

// --- the board -------------------------------------------------------------

// Listens on 127.0.0.1, and starts a door for each caller as a board does:
// telnet negotiated, door32.sys written with the caller's descriptor, the
// door started with that descriptor inherited and the board's copy closed.
class Board {
 public:
  Board() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 256) != 0) {
      ADD_FAILURE() << "cannot listen on 127.0.0.1: " << std::strerror(errno);
    }
    socklen_t len = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    dir_ = std::string(::testing::TempDir()) + "yex-door-board-" + std::to_string(getpid());
    mkdir(dir_.c_str(), 0700);
  }
  ~Board() {
    close(listener_);
    Shell("rm -rf " + Quote(dir_));
  }
  int port() const { return port_; }

  // The next caller's socket, inheritable; -1 if none came in time.
  int Accept(std::chrono::milliseconds timeout = 10s) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, int(timeout.count())) <= 0) return -1;
    int fd = accept(listener_, nullptr, nullptr);
    // WILL ECHO, WILL SUPPRESS-GO-AHEAD: the client into character mode.
    const char negotiation[] = "\xFF\xFB\x01\xFF\xFB\x03";
    (void)!send(fd, negotiation, 6, MSG_NOSIGNAL);
    return fd;
  }

  // Starts the door for the caller on `fd`; the board keeps no copy.
  pid_t StartDoor(int fd, int node, long baud, const std::vector<std::string>& options) {
    std::string nodeDir = dir_ + "/node" + std::to_string(node);
    mkdir(nodeDir.c_str(), 0700);
    std::ofstream(nodeDir + "/door32.sys") << "2\r\n"
                                           << fd << "\r\n"
                                           << baud << "\r\nYEX test board 1.0\r\n"
                                           << node << "\r\nTest Caller\r\ntester\r\n100\r\n60\r\n1\r\n"
                                           << node << "\r\n";
    std::vector<std::string> args = {kYexintro, "door", nodeDir + "/door32.sys"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid = -1;
    close(fd);
    return pid;
  }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::string dir_;
};

struct DoorEnd {
  int code = -1;  // the exit code, 128 + the signal, or -1 if it did not end in time
  double at = 0;  // when it ended
  rusage usage{};
};

DoorEnd WaitDoor(pid_t pid, std::chrono::milliseconds timeout = 30s) {
  DoorEnd end;
  auto start = Clock::now();
  while (Clock::now() - start < timeout) {
    int status = 0;
    pid_t got = wait4(pid, &status, WNOHANG, &end.usage);
    if (got == pid) {
      end.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      end.at = Since(start);
      return end;
    }
    std::this_thread::sleep_for(5ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return end;
}

// --- what the caller should see --------------------------------------------

// The picture as the intro shows it once the fade-in is done, from the
// dump tool: 64,000 indices and 768 levels.
std::string PictureFrame() {
  std::string path = std::string(::testing::TempDir()) + "yex-door-picture-" + std::to_string(getpid());
  Shell(kYexintro + " dump --effect wave --frames 1 --blue 10 --out " + Quote(path));
  std::string frame = ReadFile(path);
  std::remove(path.c_str());
  return frame;
}

// The cells of 80x25 whose 4x8 pixels are all the logo's gold.
std::vector<std::pair<int, int>> GoldCells(const std::string& frame) {
  std::vector<std::pair<int, int>> cells;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      bool gold = true;
      for (int y = 0; y < 8 && gold; ++y) {
        for (int x = 0; x < 4 && gold; ++x) {
          uint8_t index = uint8_t(frame[size_t((row * 8 + y) * 320 + column * 4 + x)]);
          const uint8_t* c = reinterpret_cast<const uint8_t*>(frame.data()) + 64000 + 3 * index;
          gold = c[0] > 2 * c[2] + 20 && c[1] > c[2] + 10 && c[0] >= c[1];  // red and green over blue: gold
        }
      }
      if (gold) cells.push_back({row, column});
    }
  }
  return cells;
}

// The information screen as the intro leaves it on its own text screen.
model::TextScreen InformationScreen() {
  yex::IntroOptions intro;
  intro.effect = yex::EffectNamed("wave");
  intro.seed = 1;
  yex::Machine machine(yex::MakeVirtualClock(), yex::ConfigFor(intro));
  machine.ScheduleKey(yex::SecondsToTicks(2), 0x1C0D);
  machine.Run();
  return model::TheTextScreen;
}

// The PC's colour number in ANSI's order.
int Ansi(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8); }

class DoorTelnetTest : public testing::Test {
 protected:
  void SetUp() override {
    luit_ = Luit();
    if (luit_.empty()) GTEST_SKIP() << "no luit that knows code page 437 (scripts/install-luit.sh puts one in place)";
    if (!HaveTelnet()) GTEST_SKIP() << "no telnet client (inetutils-telnet)";
  }
  std::string luit_;
};

// The whole intro over telnet: the picture in blocks and the 16 colours,
// the logo's gold; a key; the information screen in its colours, up until
// a second key; the door back to the board with 0, and the connection
// closed.
TEST_F(DoorTelnetTest, ACallerSeesTheWholeIntro) {
  Board board;
  CallerPane pane(luit_, board.port());
  int fd = board.Accept();
  ASSERT_GE(fd, 0) << "telnet did not connect: " << pane.Text();
  pid_t door = board.StartDoor(fd, 1, 115200, {"--effect", "wave", "--blue", "10", "--seed", "1"});
  ASSERT_GT(door, 0);

  // The picture, once the fade-in is over.
  const std::string frame = PictureFrame();
  const auto gold = GoldCells(frame);
  ASSERT_GT(gold.size(), 100u);
  Screen screen;
  auto goldShown = [&] {
    size_t right = 0;
    for (auto [row, column] : gold) {
      std::set<int> colours = Visible(screen[size_t(row)][size_t(column)]);
      // Brown and yellow, the colours a BBS terminal has for gold.
      right += std::all_of(colours.begin(), colours.end(), [](int c) { return c == 3 || c == 11; });
    }
    return right;
  };
  bool shown = WaitFor([&] {
    screen = pane.Capture();
    return goldShown() * 10 >= gold.size() * 9;
  });
  EXPECT_TRUE(shown) << goldShown() << " of " << gold.size() << " gold cells are gold\n" << pane.Text();
  std::set<std::string> glyphs;
  std::set<int> colours;
  for (const auto& row : screen) {
    for (const Cell& c : row) {
      glyphs.insert(c.glyph);
      for (int v : Visible(c)) colours.insert(v);
    }
  }
  for (const std::string& g : {kUpper, kLower, kFull}) EXPECT_TRUE(glyphs.count(g)) << "no " << g;
  EXPECT_TRUE(glyphs.count(kLight) || glyphs.count(kMedium) || glyphs.count(kDark)) << "no shades";
  EXPECT_GE(colours.size(), 8u);

  // A key ends the effect; the information screen follows, and stays up
  // for the caller to read until another key.
  pane.Keys("x");
  EXPECT_TRUE(WaitFor([&] { return pane.Text().find("MSX-Emulator.") != std::string::npos; })) << pane.Text();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(waitpid(door, nullptr, WNOHANG), 0) << "the door did not wait for the caller to read the screen";
  pane.Keys("y");
  DoorEnd end = WaitDoor(door);
  EXPECT_EQ(end.code, 0);
  // The board closed its copy, so the door's end closes the connection.
  EXPECT_TRUE(WaitFor([&] { return pane.Text().find("Connection closed by foreign host.") != std::string::npos; }, 5s))
      << pane.Text();

  const model::TextScreen info = InformationScreen();
  screen = pane.Capture();
  for (int row = 0; row < 23; ++row) {
    std::string want = info.RowText(row);
    while (!want.empty() && want.back() == ' ') want.pop_back();
    std::string got = RowText(screen[size_t(row)]);
    // telnet's farewell follows the cursor, which the door left after the
    // last character.
    if (row == 22) got = got.substr(0, want.size());
    EXPECT_EQ(got, want) << "row " << row;
    for (int column = 0; column < int(want.size()); ++column) {
      if (want[size_t(column)] == ' ') continue;
      int attribute = info.AttributeAt(row, column);
      EXPECT_EQ(screen[size_t(row)][size_t(column)].fg, Ansi(attribute & 15)) << "row " << row << " column " << column;
      EXPECT_EQ(screen[size_t(row)][size_t(column)].bg, -1) << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(RowText(screen[22]).substr(58, 10), "Connection") << "the cursor was not after the last character";
}

// A caller who hangs up during the effect ends the door within a second,
// with exit code 1.
TEST_F(DoorTelnetTest, AHangUpEndsTheDoorAtOnce) {
  Board board;
  CallerPane pane(luit_, board.port());
  int fd = board.Accept();
  ASSERT_GE(fd, 0);
  pid_t door = board.StartDoor(fd, 1, 115200, {"--effect", "trail"});
  ASSERT_GT(door, 0);
  ASSERT_TRUE(WaitFor([&] { return pane.Text().find(kFull) != std::string::npos; })) << pane.Text();
  std::this_thread::sleep_for(1500ms);  // into the effect
  pane.HangUp();
  DoorEnd end = WaitDoor(door, 5s);
  EXPECT_EQ(end.code, 1);
  EXPECT_LT(end.at, 1.0);
}

// --- many callers at once ----------------------------------------------------

// A caller of the load test: a plain socket that reads everything, presses
// a key after `keyAfter` seconds and reads on until the door is gone.
struct LoadCaller {
  int fd = -1;
  std::string received;
  bool keySent = false;
  Clock::time_point connected;
};

TEST(DoorLoadTest, ManyCallersAtOnce) {
  const char* env = std::getenv("YEX_DOOR_CALLERS");
  const int callers = env != nullptr ? std::max(1, std::atoi(env)) : 10;
  const double keyAfter = 5.0;
  Board board;
  std::vector<LoadCaller> clients(static_cast<size_t>(callers));
  std::vector<pid_t> doors;
  auto start = Clock::now();
  for (int i = 0; i < callers; ++i) {
    LoadCaller& c = clients[size_t(i)];
    c.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(board.port()));
    ASSERT_EQ(connect(c.fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
    c.connected = Clock::now();
    int fd = board.Accept();
    ASSERT_GE(fd, 0);
    pid_t pid = board.StartDoor(fd, i + 1, 115200,
                                {"--effect", i % 2 ? "trail" : "wave", "--palette", "off", "--pause", "0"});
    ASSERT_GT(pid, 0);
    doors.push_back(pid);
  }
  // All callers read at once; each presses its key in its time.
  std::vector<pollfd> fds(static_cast<size_t>(callers));
  int open = callers;
  while (open > 0 && Since(start) < 120) {
    for (int i = 0; i < callers; ++i) {
      LoadCaller& c = clients[size_t(i)];
      fds[size_t(i)] = {c.fd, short(c.fd >= 0 ? POLLIN : 0), 0};
      if (c.fd >= 0 && !c.keySent && Since(c.connected) >= keyAfter) {
        (void)!send(c.fd, "x", 1, MSG_NOSIGNAL);
        c.keySent = true;
      }
    }
    poll(fds.data(), nfds_t(callers), 20);
    for (int i = 0; i < callers; ++i) {
      LoadCaller& c = clients[size_t(i)];
      if (c.fd < 0 || !(fds[size_t(i)].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      ssize_t n = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        c.received.append(buffer, size_t(n));
      } else if (n == 0 || errno != EAGAIN) {
        close(c.fd);
        c.fd = -1;
        --open;
      }
    }
  }
  EXPECT_EQ(open, 0) << "callers still connected after two minutes";

  double cpuTotal = 0, cpuMax = 0, wallMax = 0;
  long rssMax = 0, rssTotal = 0;
  for (int i = 0; i < callers; ++i) {
    DoorEnd end = WaitDoor(doors[size_t(i)], 10s);
    EXPECT_EQ(end.code, 0) << "caller " << i;
    double cpu = double(end.usage.ru_utime.tv_sec + end.usage.ru_stime.tv_sec) +
                 double(end.usage.ru_utime.tv_usec + end.usage.ru_stime.tv_usec) / 1e6;
    cpuTotal += cpu;
    cpuMax = std::max(cpuMax, cpu);
    rssMax = std::max(rssMax, end.usage.ru_maxrss);
    rssTotal += end.usage.ru_maxrss;
    const std::string& r = clients[size_t(i)].received;
    // The whole intro: blocks of the picture, then the last row of the
    // information screen.
    EXPECT_NE(r.find('\xDF'), std::string::npos) << "caller " << i << " got no picture";
    EXPECT_NE(r.find("Also major support for the MSX-Emulator."), std::string::npos) << "caller " << i;
  }
  wallMax = Since(start);
  std::printf("door load: %d callers at once, %.1f s in all; CPU per door %.2f s on average, %.2f s at most "
              "(%.1f%% of a core over the run); memory per door %.1f MB on average, %.1f MB at most\n",
              callers, wallMax, cpuTotal / callers, cpuMax, 100.0 * cpuTotal / callers / wallMax,
              double(rssTotal) / callers / 1024.0, double(rssMax) / 1024.0);
  RecordProperty("callers", callers);
  RecordProperty("cpu_seconds_per_door", std::to_string(cpuTotal / callers));
  RecordProperty("max_rss_kb", std::to_string(rssMax));
}

}  // namespace
