// The signal catcher: what comes is seen and wakes the pipe, what was
// ignored stays so, and whatever was there before is back afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "signals/catcher.h"

namespace {

using yex::sig::Catcher;
using yex::sig::CatchOptions;
using yex::sig::LastCaught;

std::atomic<int> g_ownCalls{0};
void Own(int) { ++g_ownCalls; }

struct sigaction Disposition(int sig) {
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  return now;
}

void Set(int sig, void (*handler)(int), int flags = 0) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

bool Readable(int fd, int ms = 0) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) == 1;
}

// SIGUSR1 and SIGUSR2 go to a handler of the test's own unless caught, so
// that one that slips through is counted rather than fatal; every
// disposition the tests touch is put back after each.
class SignalsTest : public ::testing::Test {
 protected:
  static constexpr int kTouched[] = {SIGUSR1, SIGUSR2, SIGPIPE, SIGWINCH};
  void SetUp() override {
    for (size_t i = 0; i < std::size(kTouched); ++i) saved_[i] = Disposition(kTouched[i]);
    Set(SIGUSR1, Own, SA_RESTART);
    Set(SIGUSR2, Own);
    g_ownCalls = 0;
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kTouched); ++i) sigaction(kTouched[i], &saved_[i], nullptr);
  }
  struct sigaction saved_[std::size(kTouched)]{};
};

TEST_F(SignalsTest, SignalsThatComeAreSeenInOrderAndWakeThePipe) {
  Catcher catcher({SIGUSR1, SIGUSR2});
  EXPECT_FALSE(Readable(catcher.fd()));
  EXPECT_EQ(LastCaught(), 0);
  raise(SIGUSR2);
  raise(SIGUSR1);
  EXPECT_TRUE(Readable(catcher.fd()));
  EXPECT_EQ(LastCaught(), SIGUSR1);
  int sig = 0;
  ASSERT_TRUE(catcher.Next(&sig));
  EXPECT_EQ(sig, SIGUSR2);
  ASSERT_TRUE(catcher.Next(&sig));
  EXPECT_EQ(sig, SIGUSR1);
  EXPECT_FALSE(catcher.Next(&sig));
  EXPECT_FALSE(Readable(catcher.fd()));
  EXPECT_EQ(g_ownCalls, 0);
}

// Sent to the process from another thread while this one waits.
TEST_F(SignalsTest, SignalFromElsewhereEndsAWait) {
  Catcher catcher({SIGUSR1});
  std::thread sender([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGUSR1);
  });
  EXPECT_EQ(catcher.Wait(), SIGUSR1);
  sender.join();
}

TEST_F(SignalsTest, ActionRunsInTheHandler) {
  static std::atomic<int> acted{0};
  acted = 0;
  Catcher catcher({SIGUSR1}, CatchOptions{[](int sig) { acted = sig; }});
  raise(SIGUSR1);
  EXPECT_EQ(acted, SIGUSR1);
  EXPECT_EQ(LastCaught(), SIGUSR1);
}

TEST_F(SignalsTest, SignalIgnoredAtTheStartStaysIgnored) {
  Set(SIGUSR2, SIG_IGN);
  {
    Catcher catcher({SIGUSR1, SIGUSR2});
    EXPECT_TRUE(catcher.Catches(SIGUSR1));
    EXPECT_FALSE(catcher.Catches(SIGUSR2));
    EXPECT_EQ(Disposition(SIGUSR2).sa_handler, SIG_IGN);
    raise(SIGUSR2);
    EXPECT_FALSE(Readable(catcher.fd()));
    EXPECT_EQ(LastCaught(), 0);
  }
  EXPECT_EQ(Disposition(SIGUSR2).sa_handler, SIG_IGN);
}

// A handler with its flags, and a default (SIGWINCH's is to do nothing, so
// raising it is harmless): each as it was once the catcher goes.
TEST_F(SignalsTest, DispositionsAreBackAfterTheScope) {
  {
    Catcher catcher({SIGUSR1, SIGWINCH});
    EXPECT_NE(Disposition(SIGUSR1).sa_handler, Own);
    EXPECT_NE(Disposition(SIGWINCH).sa_handler, SIG_DFL);
  }
  EXPECT_EQ(Disposition(SIGUSR1).sa_handler, Own);
  EXPECT_EQ(Disposition(SIGUSR1).sa_flags & SA_RESTART, SA_RESTART);
  EXPECT_EQ(Disposition(SIGWINCH).sa_handler, SIG_DFL);
  raise(SIGUSR1);
  raise(SIGWINCH);
  EXPECT_EQ(g_ownCalls, 1);
  EXPECT_EQ(LastCaught(), 0);
}

// Restored early, as the terminal does before acting on what came last:
// what came before is still there to read, what comes after is not caught.
TEST_F(SignalsTest, RestoreKeepsWhatCame) {
  Catcher catcher({SIGUSR1, SIGUSR2});
  raise(SIGUSR2);
  catcher.Restore();
  EXPECT_FALSE(catcher.Catches(SIGUSR2));
  raise(SIGUSR1);
  EXPECT_EQ(g_ownCalls, 1);
  int sig = 0;
  ASSERT_TRUE(catcher.Next(&sig));
  EXPECT_EQ(sig, SIGUSR2);
  EXPECT_FALSE(catcher.Next(&sig));
}

// The pipe outlives the catchers: what one left unread is not the next's.
TEST_F(SignalsTest, NextCatcherStartsWithNothing) {
  {
    Catcher first({SIGUSR1});
    raise(SIGUSR1);
  }
  Catcher second({SIGUSR1});
  EXPECT_FALSE(Readable(second.fd()));
  EXPECT_EQ(LastCaught(), 0);
}

TEST_F(SignalsTest, SecondCatcherWhileOneLivesIsAFault) {
  Catcher first({SIGUSR1});
  EXPECT_THROW(Catcher({SIGUSR2}), std::logic_error);
  EXPECT_EQ(Disposition(SIGUSR2).sa_handler, Own);
  raise(SIGUSR1);
  EXPECT_EQ(LastCaught(), SIGUSR1);
}

// A read blocked on a pipe with nothing in it, on a thread of its own, gets
// the signal: with restart it goes on reading (and gets the byte written
// after); without, it gives way.
TEST_F(SignalsTest, RestartDecidesWhetherABlockedCallGivesWay) {
  struct Case {
    bool restart;
    ssize_t result;
  } cases[] = {{true, 1}, {false, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.restart ? "restart" : "no restart");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Catcher catcher({SIGUSR1}, CatchOptions{nullptr, c.restart});
    std::atomic<bool> started{false};
    ssize_t result = 0;
    int error = 0;
    std::thread reader([&] {
      started = true;
      char byte;
      result = read(fds[0], &byte, 1);
      error = errno;
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // into the read
    pthread_kill(reader.native_handle(), SIGUSR1);
    EXPECT_EQ(catcher.Wait(), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    reader.join();
    EXPECT_EQ(result, c.result);
    if (c.result < 0) {
      EXPECT_EQ(error, EINTR);
    }
    close(fds[0]);
    close(fds[1]);
  }
}

TEST_F(SignalsTest, IgnoringMakesAClosedPipeAWriteError) {
  Set(SIGPIPE, Own);
  {
    yex::sig::Ignoring ignoring(SIGPIPE);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    errno = 0;
    EXPECT_EQ(write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(fds[1]);
  }
  EXPECT_EQ(g_ownCalls, 0);
  EXPECT_EQ(Disposition(SIGPIPE).sa_handler, Own);
}

// A child in a process group of its own, which its parent's shell-like
// wait controls: stopped by SIGTSTP itself, continued, the catcher's
// handler back. In a session of its own no one could continue it, and the
// system discards the stop: it goes straight on.
TEST(SignalsStop, StopOfStopsAsTheSignalWouldAndCatchesAgain) {
  struct Case {
    const char* what;
    bool ownSession;
  };
  for (const Case& c : {Case{"a job of a shell", false}, Case{"no shell at all", true}}) {
    SCOPED_TRACE(c.what);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (c.ownSession ? setsid() < 0 : setpgid(0, 0) != 0) _exit(3);
      Catcher catcher({SIGTSTP, SIGCONT});
      sigset_t stop;
      sigemptyset(&stop);
      sigaddset(&stop, SIGTSTP);
      pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // unblocked for the stop only
      yex::sig::StopOf(SIGTSTP);
      if (!c.ownSession && catcher.Wait(20000) != SIGCONT) _exit(4);
      pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
      raise(SIGTSTP);  // caught again: not a stop
      int sig = 0;
      _exit(catcher.Next(&sig) && sig == SIGTSTP ? 0 : 5);
    }
    if (!c.ownSession) setpgid(pid, pid);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    if (!c.ownSession) {
      ASSERT_TRUE(WIFSTOPPED(status)) << status;
      EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
      kill(pid, SIGCONT);
      ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    } else if (WIFSTOPPED(status)) {
      ADD_FAILURE() << "stopped with no one to continue it";
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// Dies of the signal even while a catcher has it and the thread blocks it;
// one whose default is to do nothing exits with 128 plus it.
TEST(SignalsDeathTest, DieOfEndsAsTheSignalWould) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Catcher catcher({SIGTERM});
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &term, nullptr);
        yex::sig::DieOf(SIGTERM);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EXIT(yex::sig::DieOf(SIGWINCH), ::testing::ExitedWithCode(128 + SIGWINCH), "");
}

std::atomic<int> g_crashCalls{0};
void SayCrashed(int) {
  ++g_crashCalls;
  (void)!write(2, "given back\n", 11);
}
// An action that faults itself, as a terminal gone bad might make it.
void FaultAgain(int) {
  (void)!write(2, "given back\n", 11);
  raise(SIGBUS);
}

// The action runs, then the program ends as the signal would have ended it.
TEST(SignalsDeathTest, OnCrashActsThenDiesOfTheSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    void (*crash)();
    int sig;
  };
  const Case cases[] =
      {
          {"a fault", [] { raise(SIGSEGV); }, SIGSEGV},
          {"abort", [] { std::abort(); }, SIGABRT},
          {"an arithmetic fault", [] { raise(SIGFPE); }, SIGFPE},
          {"a user signal nobody set up", [] { raise(SIGUSR1); }, SIGUSR1},
          {"an alarm",
           [] {
    alarm(1);
    pause();
           },
           SIGALRM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          Set(c.sig, SIG_DFL);
          yex::sig::OnCrash crash(SayCrashed);
          c.crash();
        },
        ::testing::KilledBySignal(c.sig), "^given back\n$");
  }
  // A second fault in the action ends the program by that one, the action
  // not run again.
  EXPECT_EXIT(
      {
        yex::sig::OnCrash crash(FaultAgain);
        raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGBUS), "^given back\n$");
}

TEST_F(SignalsTest, OnCrashLeavesIgnoredSignalsAndPutsTheRestBack) {
  Set(SIGPIPE, SIG_IGN);
  g_crashCalls = 0;
  {
    yex::sig::OnCrash crash(SayCrashed);
    EXPECT_EQ(Disposition(SIGPIPE).sa_handler, SIG_IGN);
    EXPECT_NE(Disposition(SIGUSR2).sa_handler, Own);
    raise(SIGPIPE);
  }
  EXPECT_EQ(g_crashCalls, 0);
  EXPECT_EQ(Disposition(SIGPIPE).sa_handler, SIG_IGN);
  EXPECT_EQ(Disposition(SIGUSR2).sa_handler, Own);
  raise(SIGUSR2);
  EXPECT_EQ(g_ownCalls, 1);
}

TEST_F(SignalsTest, OneCrashHandlerAtATime) {
  {
    yex::sig::OnCrash first(SayCrashed);
    EXPECT_THROW(yex::sig::OnCrash second(SayCrashed), std::logic_error);
    EXPECT_NE(Disposition(SIGUSR1).sa_handler, Own) << "the first still holds";
  }
  EXPECT_EQ(Disposition(SIGUSR1).sa_handler, Own);
  yex::sig::OnCrash again(SayCrashed);
}

}  // namespace
