// What --terminal-graphics auto chooses, with the intro on a pseudo-terminal
// whose other side plays the terminal: one that answers nothing, one that
// answers as kitty or as xterm does, one that answers too late; and inside a
// real tmux, which is not asked at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The intro on a pseudo-terminal of 80x24 cells of 8x16 pixels, standard
// error to a file; what it writes is read as it comes, with the time it
// came.
class FakeTerminal {
 public:
  FakeTerminal(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    errPath_ = std::string(::testing::TempDir()) + "yex-graphics-choice-" + std::to_string(getpid()) + "-" +
               std::to_string(++count_);
    winsize ws{24, 80, 640, 384};
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, STDERR_FILENO);
      clearenv();
      setenv("PATH", "/usr/bin:/bin", 1);
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> argv{const_cast<char*>(YEX_BINARY)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(YEX_BINARY, argv.data());
      _exit(127);
    }
    start_ = Clock::now();
  }
  ~FakeTerminal() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    std::remove(errPath_.c_str());
  }

  // Reads until `what` has come (true) or `timeout` passed; when it came.
  bool WaitFor(const std::string& what, std::chrono::milliseconds timeout, Clock::time_point* when = nullptr) {
    const auto deadline = Clock::now() + timeout;
    while (output_.find(what) == std::string::npos) {
      if (!ReadSome(deadline)) return false;
    }
    if (when != nullptr) *when = arrivals_[output_.find(what) + what.size() - 1];
    return true;
  }
  void Type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // The exit code, once it ends within `timeout`; -1 if it does not.
  int Exit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      ReadSome(Clock::now() + 20ms);
    }
    return -1;
  }
  bool Running() { return waitpid(pid_, nullptr, WNOHANG) == 0; }
  std::string Err() const { return ReadFile(errPath_); }
  const std::string& Output() const { return output_; }
  Clock::time_point start() const { return start_; }

 private:
  bool ReadSome(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{master_, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, int(left)) <= 0) return false;
    char buf[65536];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, size_t(n));
    arrivals_.resize(output_.size(), Clock::now());
    return true;
  }

  static inline int count_ = 0;
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string errPath_, output_;
  std::vector<Clock::time_point> arrivals_;
  Clock::time_point start_;
};

const std::vector<std::string> kArgs{"--terminal", "--verbose", "--effect", "wave"};
const std::vector<std::string> kXterm{"TERM=xterm-256color", "LANG=C.UTF-8"};
constexpr char kQueryEnd[] = "\x1b[c";
constexpr char kGraphics[] = "\x1b[?1049h";
constexpr char kHalfBlock[] = "\xE2\x96\x80";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A terminal that answers neither query: half blocks, within 200 ms of the
// question, and said so.
TEST(GraphicsChoice, ATerminalThatAnswersNothingGetsHalfBlocksAtOnce) {
  FakeTerminal t(kArgs, kXterm);
  Clock::time_point asked, drawn;
  ASSERT_TRUE(t.WaitFor(kQueryEnd, 5s, &asked));
  ASSERT_TRUE(t.WaitFor(kGraphics, 5s, &drawn));
  EXPECT_LT(Ms(drawn - asked), 200) << "from the question to the graphics";
  EXPECT_TRUE(t.WaitFor(kHalfBlock, 5s));
  EXPECT_NE(t.Err().find("did not answer"), std::string::npos) << t.Err();
  EXPECT_EQ(t.Output().find("\x1bP"), std::string::npos) << "sixel sent to a terminal that did not say it takes it";
  t.Type("x");
  EXPECT_EQ(t.Exit(10s), 0);
}

struct Answering {
  const char* name;
  std::string answer;
  const char* chosen;   // what --verbose ends with
  const char* drawing;  // what the frames begin with
};

// Terminals that answer as kitty and xterm do, a few milliseconds late.
TEST(GraphicsChoice, TheTerminalsAnswerChoosesThePixels) {
  for (const Answering& a :
       {Answering{"kitty", "\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;c",
                  "\nyexintro: kitty graphics, edited in place", "\x1b_Gq=2,a=T"},
        Answering{"kitty's protocol, a terminal not known", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c",
                  "\nyexintro: kitty graphics, images replaced whole", "\x1b_Gq=2,a=T"},
        Answering{"xterm", "\x1bP>|XTerm(379)\x1b\\\x1b[?1;0;256S\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;16;22;28c",
                  "\nyexintro: sixel, in transparent bands", "\x1bP0;1;0q"},
        Answering{"mlterm", "\x1b[>24;279;0c\x1b[?1;0;1024S\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
                  "\nyexintro: sixel, in opaque bands", "\x1bP0;1;0q"},
        Answering{"xterm, 16 registers", "\x1b[?1;0;16S\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;16;22;28c",
                  ": half blocks", kHalfBlock}}) {
    FakeTerminal t(kArgs, kXterm);
    ASSERT_TRUE(t.WaitFor(kQueryEnd, 5s)) << a.name;
    std::this_thread::sleep_for(10ms);
    t.Type(a.answer);
    EXPECT_TRUE(t.WaitFor(a.drawing, 5s)) << a.name;
    const std::string err = t.Err();
    EXPECT_NE(err.find(a.chosen), std::string::npos) << a.name << ": " << err;
    // What was found, and (where pixels were chosen) why that form, once.
    EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 2) << a.name << ": said more than once: " << err;
    t.Type("x");
    EXPECT_EQ(t.Exit(10s), 0) << a.name;
  }
}

// Answers that come after the wait is over are no key: the effect goes on
// until a real one.
TEST(GraphicsChoice, AnswersThatComeLateAreNoKey) {
  FakeTerminal t(kArgs, kXterm);
  ASSERT_TRUE(t.WaitFor(kGraphics, 5s));
  // Into the effect, past the fade-in.
  std::this_thread::sleep_for(1500ms);
  t.Type("\x1b_Gi=31;OK\x1b\\\x1b[?1;0;256S\x1b[4;384;640t\x1b[?63;1;2;4c");
  // A key would have faded the screen out and left the graphics by now.
  EXPECT_FALSE(t.WaitFor("\x1b[?1049l", 2500ms)) << "a late answer ended the effect";
  t.Type("x");
  EXPECT_TRUE(t.WaitFor("\x1b[?1049l", 5s)) << "the key after the answers was not taken";
  EXPECT_EQ(t.Exit(10s), 0);
}

// Forced: no multiplexer's or terminal's say counts; blocks asks nothing.
TEST(GraphicsChoice, ForcedModesAreTaken) {
  {
    FakeTerminal t({"--terminal", "--verbose", "--terminal-graphics", "sixel", "--effect", "wave"},
                   {"TERM=screen", "TMUX=/tmp/none,1,0", "LANG=C.UTF-8"});
    EXPECT_TRUE(t.WaitFor("\x1bP0;1;0q", 5s)) << t.Err();
    t.Type("x");
    EXPECT_EQ(t.Exit(10s), 0);
  }
  {
    FakeTerminal t({"--terminal", "--verbose", "--terminal-graphics", "blocks", "--effect", "wave"}, kXterm);
    EXPECT_TRUE(t.WaitFor(kHalfBlock, 5s));
    EXPECT_EQ(t.Output().find(kQueryEnd), std::string::npos) << "asked the terminal when told not to";
    t.Type("x");
    EXPECT_EQ(t.Exit(10s), 0);
  }
}

// Inside a real tmux (with no client, so nothing around it to answer):
// tmux is asked what it passes on and answers for itself. With
// allow-passthrough off it gets no kitty query (it would take the APC
// string for a window title); with it on, the query goes wrapped for tmux
// to pass on. Half blocks from a tmux built without sixel (Debian's 3.3a),
// opaque sixel bands from one built with it; --verbose says why.
TEST(GraphicsChoice, InsideTmuxItTakesWhatTmuxPassesOn) {
  for (const std::string passthrough : {"off", "on"}) {
    const std::string dir = std::string(::testing::TempDir()) + "yex-graphics-tmux-" + std::to_string(getpid());
    const std::string sock = dir + "/sock", err = dir + "/err", out = dir + "/out", rc = dir + "/rc";
    ASSERT_EQ(std::system(("rm -rf " + dir + "; mkdir -p " + dir).c_str()), 0);
    auto tmux = [&](const std::string& args) {
      return std::system(("tmux -S " + sock + " -f /dev/null " + args + " >/dev/null 2>&1").c_str());
    };
    // A moment first, for everything the intro sends to be recorded.
    ASSERT_EQ(tmux("new-session -d -x 100 -y 30 -e LANG=C.UTF-8 'sleep 0.5; " + std::string(YEX_BINARY) +
                   " --terminal --verbose --effect wave 2> " + err + "; echo $? > " + rc +
                   "; sleep 30' \\; set -g allow-passthrough " + passthrough),
              0);
    tmux("pipe-pane -t 0 -o 'cat > " + out + "'");
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline && ReadFile(out).find(kHalfBlock) == std::string::npos &&
           ReadFile(out).find("\x1bP0;1;0q") == std::string::npos) {
      std::this_thread::sleep_for(50ms);
    }
    tmux("send-keys -t 0 x");
    while (Clock::now() < deadline && ReadFile(rc).empty()) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ReadFile(rc), "0\n") << passthrough;
    const std::string said = ReadFile(err), sent = ReadFile(out);
    EXPECT_NE(said.find("allow-passthrough " + passthrough), std::string::npos) << said;
    EXPECT_TRUE(
        (said.find("passes no sixel on") != std::string::npos && said.find(": half blocks") != std::string::npos) ||
        said.find("sixel, in opaque bands, which tmux passes on") != std::string::npos)
        << said;
    EXPECT_TRUE(sent.find(kHalfBlock) != std::string::npos || sent.find("\x1bP0;1;0q") != std::string::npos);
    const bool wrapped = sent.find("\x1bPtmux;\x1b\x1b_Gi=31,") != std::string::npos;
    EXPECT_EQ(wrapped, passthrough == "on") << "the kitty query wrapped for tmux";
    for (size_t at = sent.find("\x1b_G"); at != std::string::npos; at = sent.find("\x1b_G", at + 1)) {
      EXPECT_TRUE(at > 0 && sent[at - 1] == '\x1b') << "a kitty command went to tmux itself";
    }
    tmux("kill-server");
    EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
  }
}

}  // namespace
