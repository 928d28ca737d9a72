// The caller of the door tests that a board of their own starts (the Wine
// test's door_board.exe, or the same board built for Linux): a socket to
// the board's port that speaks telnet as a client does, answers the door's
// questions as a BBS terminal does, and keeps every byte it is sent; and
// the comparison of two such runs, on the model of a BBS terminal.
//
//   yex-door-caller call PORTFILE OUT [--key-at S] [--hang-up-at S] [--garbage-at S]
//                        [--key-after-screen 1] [--rate-from S]
//       waits for the board to write PORTFILE, connects, sends what its plan
//       says when it says (seconds from the connection; a second key once
//       the information screen is there), and writes what it received to
//       OUT once the board closes the connection (or it hangs up). It
//       prints when it hung up (seconds since the epoch), and with
//       --rate-from the bytes a second it received from then to the key.
//   yex-door-caller compare A B
//       A and B are the same run: the bytes up to the first frame, and from
//       the information screen's on, the same; and the model terminal shows
//       the same cells, colours and cursor at the end.
//   yex-door-caller ends A TEXT
//       A's last bytes are TEXT (\r and \n as such).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "door_terminal.h"

namespace {

using Steady = std::chrono::steady_clock;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using yextest::Garbage;
using yextest::TelnetData;

int Call(int argc, char** argv) {
  const std::string portFile = argv[2], out = argv[3];
  double keyAt = -1, hangUpAt = -1, garbageAt = -1, rateFrom = -1;
  bool keyAfterScreen = false;
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    double value = std::atof(argv[i + 1]);
    if (option == "--key-at") keyAt = value;
    if (option == "--hang-up-at") hangUpAt = value;
    if (option == "--garbage-at") garbageAt = value;
    if (option == "--key-after-screen") keyAfterScreen = value != 0;
    if (option == "--rate-from") rateFrom = value;
  }
  int port = 0;
  for (auto start = Steady::now(); Steady::now() - start < std::chrono::seconds(120);) {
    std::ifstream in(portFile);
    if (in >> port) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (port == 0) {
    std::fprintf(stderr, "yex-door-caller: the board wrote no port to %s\n", portFile.c_str());
    return 1;
  }
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    std::fprintf(stderr, "yex-door-caller: cannot connect to port %d: %s\n", port, std::strerror(errno));
    return 1;
  }
  const auto connected = Steady::now();
  auto since = [&] { return std::chrono::duration<double>(Steady::now() - connected).count(); };
  // DO ECHO, DO SUPPRESS-GO-AHEAD: the board's WILLs answered at once, as a
  // client does, so that the door speaks telnet from its first read.
  (void)!send(fd, "\xFF\xFD\x01\xFF\xFD\x03", 6, MSG_NOSIGNAL);
  std::string received;
  size_t asked = 0;  // how far the door's questions have been looked for
  bool keySent = false, garbageSent = false, secondKeySent = false;
  size_t rateStart = 0;
  for (;;) {
    if (hangUpAt >= 0 && since() >= hangUpAt) {
      std::printf("hung up at %.3f\n",
                  std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
      break;
    }
    if (rateFrom >= 0 && rateStart == 0 && since() >= rateFrom) rateStart = received.size() + 1;
    if (keyAt >= 0 && !keySent && since() >= keyAt) {
      if (rateStart > 0) {
        std::printf("bytes a second: %.0f\n", double(received.size() + 1 - rateStart) / (since() - rateFrom));
      }
      (void)!send(fd, "x", 1, MSG_NOSIGNAL);
      keySent = true;
    }
    if (keyAfterScreen && !secondKeySent && received.find("MSX-Emulator.") != std::string::npos) {
      (void)!send(fd, "y", 1, MSG_NOSIGNAL);
      secondKeySent = true;
    }
    if (garbageAt >= 0 && !garbageSent && since() >= garbageAt) {
      const std::string g = Garbage(1000, 1);
      (void)!send(fd, g.data(), g.size(), MSG_NOSIGNAL);
      garbageSent = true;
    }
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 10);
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[65536];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    received.append(buffer, size_t(n));
    // Answered as a terminal that cannot have its colours set does: DA
    // only.
    for (size_t at; (at = received.find("\x1b[c", asked)) != std::string::npos;) {
      (void)!send(fd, "\x1b[?1;2c", 7, MSG_NOSIGNAL);
      asked = at + 3;
    }
    if (received.size() > 3) asked = std::max(asked, received.size() - 3);
  }
  close(fd);
  std::ofstream(out, std::ios::binary) << received;
  return 0;
}

int Compare(const std::string& pathA, const std::string& pathB) {
  const std::string a = ReadAll(pathA), b = ReadAll(pathB);
  int failures = 0;
  auto fail = [&](const std::string& what) {
    std::printf("  %s\n", what.c_str());
    ++failures;
  };
  // Until the first frame: telnet, and the door's questions.
  const size_t probeA = a.find("\x1b[c"), probeB = b.find("\x1b[c");
  if (probeA == std::string::npos || probeB == std::string::npos) fail("no question to the terminal");
  if (a.substr(0, probeA) != b.substr(0, probeB)) fail("the bytes before the first frame differ");
  // From the information screen's clear to the end, the board's line
  // included.
  const size_t textA = a.rfind("\x1b[2J"), textB = b.rfind("\x1b[2J");
  if (textA == std::string::npos || textB == std::string::npos) {
    fail("no information screen");
  } else if (a.substr(textA) != b.substr(textB)) {
    fail("the information screen's bytes differ (" + std::to_string(a.size() - textA) + " and " +
         std::to_string(b.size() - textB) + ")");
  }
  yextest::DoorTerminal ta, tb;
  ta.Feed(TelnetData(a));
  tb.Feed(TelnetData(b));
  for (int row = 0; row < yextest::DoorTerminal::kRows; ++row) {
    for (int column = 0; column < yextest::DoorTerminal::kColumns; ++column) {
      const yextest::TermCell &ca = ta.Cell(row, column), &cb = tb.Cell(row, column);
      if (ca.glyph != cb.glyph || ta.Foreground(row, column) != tb.Foreground(row, column) ||
          ta.Background(row, column) != tb.Background(row, column) || ca.blink != cb.blink) {
        fail("the cell at row " + std::to_string(row) + ", column " + std::to_string(column) + " differs");
        row = yextest::DoorTerminal::kRows;
        break;
      }
    }
  }
  if (ta.cursorRow() != tb.cursorRow() || ta.cursorColumn() != tb.cursorColumn() ||
      ta.cursorVisible() != tb.cursorVisible() || ta.attributesDefault() != tb.attributesDefault()) {
    fail("the cursor or the attributes differ at the end");
  }
  if (ta.palette() != tb.palette()) fail("the palette differs at the end");
  // The door's questions are all the model does not know.
  if (ta.unknown() != tb.unknown()) fail("sequences the terminal does not know");
  return failures == 0 ? 0 : 1;
}

int Ends(const std::string& path, std::string text) {
  for (size_t at; (at = text.find("\\r")) != std::string::npos;) text.replace(at, 2, "\r");
  for (size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, "\n");
  const std::string a = ReadAll(path);
  return a.size() >= text.size() && a.compare(a.size() - text.size(), text.size(), text) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "call" && argc >= 4) return Call(argc, argv);
  if (mode == "compare" && argc == 4) return Compare(argv[2], argv[3]);
  if (mode == "ends" && argc == 4) return Ends(argv[2], argv[3]);
  std::fprintf(stderr, "usage: yex-door-caller call PORTFILE OUT [plan] | compare A B | ends A TEXT\n");
  return 2;
}
