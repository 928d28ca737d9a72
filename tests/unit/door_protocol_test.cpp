// The caller's bytes on the way in (telnet, then keys and the terminal's
// answers), the door's on the way out, the drop file and the line's budget.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "front/door/detail/dropfile.h"
#include "front/door/detail/keys.h"
#include "front/door/pacer.h"
#include "front/door/detail/telnet.h"

namespace {

using namespace yex::door;
using namespace yex::door::telnet;

// Builds strings from numbers because a literal converted to std::string would end at its first
// zero byte. Bytes({'\r', 0, 'x'}) keeps all three bytes, and values above 127, such as 0xFF, keep
// their bit pattern through the cast to char.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += char(b);
  return s;
}

// --- telnet --------------------------------------------------------------

struct TelnetCase {
  // Becomes the last part of the test's name through the lambda given to INSTANTIATE_TEST_SUITE_P,
  // so it must be unique within the suite and hold just letters, digits and underscores.
  const char* name;
  std::vector<std::string> chunks;  // fed one after another
  // What has come out once all chunks are in, not what a single chunk yields.
  std::string data, reply;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct. Without it a failing case would be printed as the raw bytes of the object.
void PrintTo(const TelnetCase& c, std::ostream* os) { *os << c.name; }

class TelnetTest : public testing::TestWithParam<TelnetCase> {};

// One reader takes all the chunks, so a command, a CR LF pair or a subnegotiation cut between two
// reads depends on the state it keeps. Feed appends to data and reply, which is why neither is
// compared before the last chunk: for "\r" then "\n" the first call yields the Enter and the
// second must add nothing to it.
TEST_P(TelnetTest, TakesCommandsOutOfTheData) {
  const TelnetCase& c = GetParam();
  TelnetReader reader;
  std::string data, reply;
  for (const std::string& chunk : c.chunks) {
    reader.Feed(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), data, reply);
  }
  EXPECT_EQ(data, c.data);
  EXPECT_EQ(reply, c.reply);
}

// The negotiation cases pin down that the reader remembers each option's state. A first DO ECHO
// turns it on and is answered WILL ECHO, and a second one changes nothing and gets silence. DONT
// is answered WONT if the option was on, and not at all if it was off. Options the door does not
// take are refused with the opposite word: DO 24 gives WONT 24, WILL 31 gives DONT 31.
INSTANTIATE_TEST_SUITE_P(
    Streams, TelnetTest,
    testing::Values(
        TelnetCase{"plain", {"abc"}, "abc", ""},
        TelnetCase{"doubled_iac_is_data", {Bytes({'a', kIac, kIac, 'b'})}, Bytes({'a', 0xFF, 'b'}), ""},
        TelnetCase{"iac_split_between_reads", {Bytes({'a', kIac}), Bytes({kIac, 'b'})}, Bytes({'a', 0xFF, 'b'}), ""},
        TelnetCase{"cr_lf_is_one_enter", {"\r\nx"}, "\rx", ""},
        TelnetCase{"cr_nul_is_one_enter", {Bytes({'\r', 0, 'x'})}, "\rx", ""},
        TelnetCase{"cr_lf_split_between_reads", {"\r", "\n"}, "\r", ""},
        TelnetCase{"bare_cr_then_data", {"\rx"}, "\rx", ""}, TelnetCase{"two_enters", {"\r\n\r\n"}, "\r\r", ""},
        TelnetCase{"do_echo_is_agreed", {Bytes({kIac, kDo, kEcho})}, "", Bytes({kIac, kWill, kEcho})},
        TelnetCase{"do_echo_twice_is_agreed_once",
                   {Bytes({kIac, kDo, kEcho, kIac, kDo, kEcho})},
                   "",
                   Bytes({kIac, kWill, kEcho})},
        TelnetCase{"do_unknown_is_refused", {Bytes({kIac, kDo, 24})}, "", Bytes({kIac, kWont, 24})},
        TelnetCase{"will_window_size_is_refused", {Bytes({kIac, kWill, 31})}, "", Bytes({kIac, kDont, 31})},
        TelnetCase{"will_binary_is_taken", {Bytes({kIac, kWill, kBinary})}, "", Bytes({kIac, kDo, kBinary})},
        TelnetCase{"dont_after_do_is_acknowledged",
                   {Bytes({kIac, kDo, kSuppressGoAhead, kIac, kDont, kSuppressGoAhead})},
                   "",
                   Bytes({kIac, kWill, kSuppressGoAhead, kIac, kWont, kSuppressGoAhead})},
        TelnetCase{"dont_when_off_needs_no_answer", {Bytes({kIac, kDont, kEcho})}, "", ""},
        TelnetCase{"subnegotiation_is_skipped",
                   {Bytes({'a', kIac, kSb, 24, 0, 'x', 't', 'e', 'r', 'm', kIac, kSe, 'b'})},
                   "ab",
                   ""},
        TelnetCase{
            "subnegotiation_with_doubled_iac", {Bytes({kIac, kSb, 31, 0, kIac, kIac, 0, 25, kIac, kSe, 'k'})}, "k", ""},
        TelnetCase{"subnegotiation_split_between_reads",
                   {Bytes({kIac, kSb, 31, 0}), Bytes({80, 0, kIac}), Bytes({kSe, 'z'})},
                   "z",
                   ""},
        TelnetCase{
            "commands_without_meaning", {Bytes({kIac, kNop, 'a', kIac, 246, kIac, 249, 'b', kIac, kSe})}, "ab", ""},
        // The interrupt is Ctrl-C, the break, in its place among the keys.
        TelnetCase{"interrupt_process", {Bytes({'a', kIac, kInterrupt})}, "a\x03", ""},
        TelnetCase{"break", {Bytes({kIac, kBreak})}, "\x03", ""},
        TelnetCase{"interrupt_between_keys", {Bytes({'A', '[', kIac, kBreak, 'q'})}, "A[\x03q", ""}),
    [](const testing::TestParamInfo<TelnetCase>& info) { return std::string(info.param.name); });

TEST(TelnetTest, OutputDoublesIac) {
  std::string out;
  // 0xFF is doubled so that the client does not read it as the start of a command. Other high
  // bytes such as 0xDB pass as they are, so these four bytes become six.
  AppendTelnetData(Bytes({'a', 0xFF, 0xDB, 0xFF}), out);
  EXPECT_EQ(out, Bytes({'a', 0xFF, 0xFF, 0xDB, 0xFF, 0xFF}));
}

// The door asks for character at a time; the client agreeing gets no
// answer back, so that the two never loop.
TEST(TelnetTest, TheGreetingsAnswersEndTheNegotiation) {
  // Greeting must come before the answers are fed, because it records that both options have been
  // offered. The same DO ECHO sent to a reader that has not greeted is taken as a request and
  // answered with WILL ECHO, as the case do_echo_is_agreed shows.
  TelnetReader reader;
  EXPECT_EQ(reader.Greeting(), Bytes({kIac, kWill, kEcho, kIac, kWill, kSuppressGoAhead}));
  std::string data, reply;
  std::string answers = Bytes({kIac, kDo, kEcho, kIac, kDo, kSuppressGoAhead});
  reader.Feed(reinterpret_cast<const uint8_t*>(answers.data()), answers.size(), data, reply);
  EXPECT_EQ(reply, "");
  // A client that refuses is let be.
  TelnetReader other;
  // Called for its effect on the reader's state; the bytes it returns were checked above.
  other.Greeting();
  // DONT here turns down an offer still open, so no WONT is due. That differs from
  // dont_after_do_is_acknowledged, where an option already agreed on is switched off. The reply
  // string is still empty from the first reader, so the check below sees what this one adds.
  std::string refusal = Bytes({kIac, kDont, kEcho});
  other.Feed(reinterpret_cast<const uint8_t*>(refusal.data()), refusal.size(), data, reply);
  EXPECT_EQ(reply, "");
}

// Bad callers: whatever they send, what the reader holds and answers stays
// bounded and nothing of a command becomes data.
struct FloodCase {
  const char* name;
  std::string prefix, unit;  // the prefix once, then the unit over and over
  // Limit for one block of about 64 KB, since the data is cleared after each Feed. It is 0 where
  // the stream holds nothing but commands.
  size_t dataAtMost;
};

void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

class TelnetFloodTest : public testing::TestWithParam<FloodCase> {};

// A single reader is fed 64 blocks, so anything it hoarded or answered for each command would add
// up. In endless_negotiation every six bytes in could call for six bytes of answer, about 64 KB
// for each block, if the reader did not stop at its limit.
TEST_P(TelnetFloodTest, StaysBounded) {
  const FloodCase& c = GetParam();
  TelnetReader reader;
  std::string data, reply, block = c.prefix;
  while (block.size() < 64 * 1024) block += c.unit;
  for (int i = 0; i < 64; ++i) {  // 4 MB
    reader.Feed(reinterpret_cast<const uint8_t*>(block.data()), block.size(), data, reply);
    // The prefix opens the stream once. Without this step the later blocks would start with IAC SB
    // again instead of carrying on the same unterminated subnegotiation. What remains is a whole
    // number of units, so commands stay aligned from block to block; an empty prefix changes
    // nothing.
    if (i == 0) block = block.substr(c.prefix.size());
    // The reply is not cleared between blocks, so kMaxReply has to hold for all the answers piled
    // up over the whole run, not for each Feed.
    ASSERT_LE(reply.size(), TelnetReader::kMaxReply);
    ASSERT_LE(data.size(), c.dataAtMost);
    data.clear();  // the door takes the data as it comes
  }
}

// The limit for endless_data, 70 * 1024 = 71680, leaves some room above the 65536 bytes of its
// block, all of which are data.
INSTANTIATE_TEST_SUITE_P(Callers, TelnetFloodTest,
                         testing::Values(FloodCase{"unterminated_subnegotiation", Bytes({kIac, kSb, 24}), "garbage", 0},
                                         FloodCase{"endless_negotiation", "",
                                                   Bytes({kIac, kDo, kEcho, kIac, kDont, kEcho}), 0},
                                         FloodCase{"endless_refusals", "", Bytes({kIac, kDo, 77, kIac, kWill, 78}), 0},
                                         FloodCase{"endless_nops", "", Bytes({kIac, kNop}), 0},
                                         FloodCase{"endless_data", "", "x", 70 * 1024}),
                         [](const testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

// --- keys ------------------------------------------------------------------

struct KeyCase {
  const char* name;
  // Chooses how the reader takes bytes from 0x80 up: as parts of a UTF-8 character when true, as
  // one code page 437 character each when false. So "\xC3\xA9" is one key and "\x82" alone is one
  // key.
  bool utf8;
  std::string bytes;
  bool timeout;                     // the line falls silent after the bytes
  // Inputs of kind None are left out, so an empty list says that the bytes produce nothing at all.
  std::vector<Input::Kind> inputs;  // in order
  // Laid out as the PC BIOS gives it, scan code in the high byte and character in the low one:
  // 0x1E61 is scan code 0x1E with 'a' (0x61), and the cursor key 0x4800 has no character. 0 means
  // the keystroke is not compared.
  uint16_t firstKey = 0;            // the first key's keystroke, when it matters
  std::string replyText = {};       // the first reply's text, when it matters
  bool more = false;                // more inputs may follow those
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyTest : public testing::TestWithParam<KeyCase> {};

// Feed takes one byte and gives back at most one input, with None while a sequence is still
// incomplete. For "\x1b[A" the first two bytes give None and the third the key.
TEST_P(KeyTest, TakesKeysWholeAndAnswersApart) {
  const KeyCase& c = GetParam();
  KeyReader reader(c.utf8);
  std::vector<Input> got;
  for (char b : c.bytes) {
    Input in = reader.Feed(uint8_t(b));
    if (in.kind != Input::None) got.push_back(in);
  }
  // A lone Escape cannot be told from the start of a sequence until the line falls silent, so
  // Timeout settles it. With two Escapes the first becomes a key when the second arrives, and the
  // second one here.
  if (c.timeout) {
    Input in = reader.Timeout();
    if (in.kind != Input::None) got.push_back(in);
  }
  if (c.more) {
    // ASSERT rather than EXPECT in both branches: the checks below index got by the expected
    // inputs and would read past its end if it were shorter.
    ASSERT_GE(got.size(), c.inputs.size());
  } else {
    ASSERT_EQ(got.size(), c.inputs.size());
  }
  for (size_t i = 0; i < c.inputs.size(); ++i) EXPECT_EQ(got[i].kind, c.inputs[i]) << "input " << i;
  if (c.firstKey != 0) {
    EXPECT_EQ(got[0].keystroke, c.firstKey);
  }
  if (!c.replyText.empty()) {
    EXPECT_EQ(got[0].text, c.replyText);
  }
}

const Input::Kind K = Input::Key;

// Ctrl-C gets through whatever state the reader is in and ends that state: "\x1b]4;1\x03x" gives
// the break, then x as an ordinary key. A cut-off UTF-8 character is dropped without taking the
// next byte along, so "\xC3x" is just x, 0x2D78. The runaway cases set more because the number of
// bytes left over as keys depends on the reader's limit, which they do not fix.
INSTANTIATE_TEST_SUITE_P(
    Bytes, KeyTest,
    testing::Values(KeyCase{"letter", false, "a", false, {K}, 0x1E61},
                    KeyCase{"enter", false, "\r", false, {K}, 0x1C0D},
                    KeyCase{"ctrl_c_is_the_break", false, "\x03", false, {Input::Break}},
                    KeyCase{"ctrl_c_cuts_a_sequence_off", false, "\x1b[1\x03", false, {Input::Break}},
                    KeyCase{"ctrl_c_after_escape", false, "\x1b\x03", false, {Input::Break}},
                    KeyCase{"ctrl_c_in_a_string", false, "\x1b]4;1\x03x", false, {Input::Break, K}},
                    KeyCase{"cursor_key_is_one_key", false, "\x1b[A", false, {K}, 0x4800},
                    KeyCase{"function_key_is_one_key", false, "\x1b[15~", false, {K}, 0x3F00},
                    KeyCase{"ss3_key_is_one_key", false, "\x1bOP", false, {K}, 0x3B00},
                    KeyCase{"lone_escape_on_silence", false, "\x1b", true, {K}, 0x011B},
                    KeyCase{"escape_twice", false, "\x1b\x1b", true, {K, K}, 0x011B},
                    KeyCase{"alt_letter", false, "\x1bx", false, {K}, 0x2D00},
                    KeyCase{"cp437_character", false, "\x82", false, {K}, 0x82},
                    KeyCase{"utf8_character_is_one_key", true, "\xC3\xA9", false, {K}},
                    KeyCase{"utf8_three_bytes", true, "\xE2\x96\x80", false, {K}},
                    KeyCase{"utf8_cut_off", true, "\xC3x", false, {K}, 0x2D78},
                    KeyCase{"device_attributes", false, "\x1b[?1;2c", false, {Input::DeviceReply}, 0, "?1;2"},
                    KeyCase{"cterm_attributes",
                            false,
                            "\x1b[=67;84;101;114;109;1;318c",
                            false,
                            {Input::DeviceReply},
                            0,
                            "=67;84;101;114;109;1;318"},
                    KeyCase{"palette_answer_st",
                            false,
                            "\x1b]4;1;rgb:aaaa/0000/0000\x1b\\",
                            false,
                            {Input::PaletteReply},
                            0,
                            "4;1;rgb:aaaa/0000/0000"},
                    KeyCase{"palette_answer_bel", false, "\x1b]4;1;rgb:aa/00/00\x07", false, {Input::PaletteReply}},
                    KeyCase{"other_strings_are_dropped", false, "\x1b]11;rgb:0/0/0\x07\x1bPxyz\x1b\\", false, {}},
                    KeyCase{"reply_then_key",
                            false,
                            "\x1b[?62;c"
                            "q",
                            false,
                            {Input::DeviceReply, K},
                            0,
                            "?62;"},
                    // Garbage: a control sequence or string that runs on is given up,
                    // and the bytes after the limit are keys again.
                    KeyCase{"runaway_sequence", false, "\x1b[" + std::string(400, '1'), false, {K}, 0x0231, "", true},
                    KeyCase{"runaway_string", false, "\x1b]" + std::string(400, 'z'), false, {K}, 0x2C7A, "", true}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// --- the drop file -----------------------------------------------------

struct DropCase {
  const char* name;
  std::string text;
  // When false, just the error text is checked and the fields from link to utf8 are ignored.
  bool valid;
  Link link = Link::Local;
  int handle = 0;
  long baud = 0;
  bool utf8 = false;
  // Must be filled in for invalid cases, since an empty string is found in any message and the
  // check would pass whatever was wrong.
  std::string error = {};  // a part of the message
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class DropFileTest : public testing::TestWithParam<DropCase> {};

// An invalid text has to throw DropFileError with the expected words in it. FAIL records the
// failure and returns from the test, so the catch below does not swallow it, and an exception of
// another type escapes the catch and fails the test too.
TEST_P(DropFileTest, ReadsDoor32) {
  const DropCase& c = GetParam();
  if (!c.valid) {
    try {
      ParseDoor32(c.text);
      FAIL() << "accepted";
    } catch (const DropFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
    return;
  }
  DropFile d = ParseDoor32(c.text);
  EXPECT_EQ(d.link, c.link);
  EXPECT_EQ(d.handle, c.handle);
  EXPECT_EQ(d.baud, c.baud);
  EXPECT_EQ(d.utf8, c.utf8);
}

// The first three lines are required: link type (0 local, 1 serial, 2 telnet), handle and baud
// rate. The tenth, the emulation, may be absent; "UTF8" and "ANSI UTF-8" both set utf8, while a
// plain 1 leaves it off. The handle's lower limit is tested from both sides, -1 accepted and -2
// refused.
INSTANTIATE_TEST_SUITE_P(
    Files, DropFileTest,
    testing::Values(DropCase{"telnet_crlf",
                             "2\r\n5\r\n38400\r\nMystic 1.12\r\n1\r\nJo Caller\r\njo\r\n20\r\n55\r\n1\r\n3\r\n", true,
                             Link::Telnet, 5, 38400},
                    DropCase{"local_lf", "0\n0\n0\nBoard\n1\nJo\njo\n20\n55\n1\n1\n", true, Link::Local, 0, 0},
                    DropCase{"only_three_lines", "2\n7\n115200", true, Link::Telnet, 7, 115200},
                    DropCase{"spaces_around_numbers", " 2 \n 9\n 9600 \n", true, Link::Telnet, 9, 9600},
                    DropCase{"utf8_emulation", "2\n5\n115200\nB\n1\nJo\njo\n20\n55\nUTF8\n1\n", true, Link::Telnet, 5,
                             115200, true},
                    DropCase{"utf8_emulation_spelt_out", "2\n5\n0\nB\n1\nJo\njo\n20\n55\nANSI UTF-8\n", true,
                             Link::Telnet, 5, 0, true},
                    DropCase{"serial", "1\n4\n2400\n", true, Link::Serial, 4, 2400},
                    DropCase{"empty", "", false, {}, 0, 0, false, "needs at least 3"},
                    DropCase{"two_lines", "2\n5\n", false, {}, 0, 0, false, "needs at least 3"},
                    DropCase{"type_not_a_number", "telnet\n5\n9600\n", false, {}, 0, 0, false, "line 1"},
                    DropCase{"type_unknown", "3\n5\n9600\n", false, {}, 0, 0, false, "must be 0, 1 or 2"},
                    DropCase{"handle_not_a_number", "2\nsock\n9600\n", false, {}, 0, 0, false, "line 2"},
                    // -1: the board runs the door on standard input and output.
                    DropCase{"handle_minus_one", "2\n-1\n9600\n", true, Link::Telnet, -1, 9600},
                    DropCase{"negative_handle", "2\n-2\n9600\n", false, {}, 0, 0, false, "no file descriptor"},
                    DropCase{"baud_with_text", "2\n5\n9600bps\n", false, {}, 0, 0, false, "line 3"},
                    DropCase{"negative_baud", "2\n5\n-9600\n", false, {}, 0, 0, false, "negative"},
                    // The message is one line of text, whatever the file holds.
                    DropCase{"control_bytes_quoted",
                             "2\n5\b9602\xFE\n9600\n",
                             false,
                             {},
                             0,
                             0,
                             false,
                             "line 2 (handle) is not a number: '5\\x089602\\xFE'"}),
    [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

class DropFileOnDisk : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's directory.
    dir_ = testing::TempDir() + "yex-door-drop-" + std::to_string(getpid());
    mkdir(dir_.c_str(), 0700);
  }
  // rmdir removes just an empty directory, so the files go first. Both spellings are tried because
  // the tests write one or the other, and removing a missing file does no harm. A test that writes
  // another name has to have it removed here as well.
  void TearDown() override {
    std::remove((dir_ + "/door32.sys").c_str());
    std::remove((dir_ + "/DOOR32.SYS").c_str());
    rmdir(dir_.c_str());
  }
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // ReadDropFile opens the file.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/" + name) << text; }
  std::string dir_;
};

// Boards on Linux write the name in lower case; a sysop may type either.
TEST_F(DropFileOnDisk, IsFoundUnderEitherCaseOrInItsDirectory) {
  Write("door32.sys", "2\n6\n57600\n");
  EXPECT_EQ(ReadDropFile(dir_ + "/door32.sys").baud, 57600);
  // Just the lower-case file was written, so on a file system that tells cases apart this works
  // through the reader's fallback to the other spelling.
  EXPECT_EQ(ReadDropFile(dir_ + "/DOOR32.SYS").baud, 57600);
  EXPECT_EQ(ReadDropFile(dir_).baud, 57600);
  EXPECT_EQ(ReadDropFile(dir_ + "/").handle, 6);
}

// The first two parts need the directory still empty, so the Write below must stay after them.
// They tell apart a named file that is missing and a directory without a drop file in it.
TEST_F(DropFileOnDisk, SaysWhatIsWrong) {
  try {
    ReadDropFile(dir_ + "/door32.sys");
    FAIL();
  } catch (const DropFileError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot read the drop file"), std::string::npos) << e.what();
  }
  try {
    ReadDropFile(dir_);
    FAIL();
  } catch (const DropFileError& e) {
    EXPECT_NE(std::string(e.what()).find("no door32.sys"), std::string::npos) << e.what();
  }
  // Present but unusable, with two lines and a handle that is no number, so the message must name
  // the file instead of saying it cannot be read.
  Write("DOOR32.SYS", "2\nx\n");
  try {
    ReadDropFile(dir_ + "/DOOR32.SYS");
    FAIL();
  } catch (const DropFileError& e) {
    EXPECT_NE(std::string(e.what()).find("DOOR32.SYS cannot be used"), std::string::npos) << e.what();
  }
}

// --- the line's budget ---------------------------------------------------

class PacerTest : public testing::TestWithParam<long> {};

// However the sends fall, no second carries more than the baud rate's
// bytes and a burst, and a busy line is kept busy.
TEST_P(PacerTest, KeepsToTheLine) {
  const long baud = GetParam();
  LinePacer pacer(baud);
  // Bytes a second: a serial line spends ten bits on each byte, its eight data bits plus a start
  // and a stop bit. 9600 baud gives 960.
  const double rate = double(baud) / 10;
  std::vector<double> sends;  // the time of each byte sent
  size_t total = 0;
  // Time is simulated, in seconds, and passed to the pacer, so nothing sleeps. The floor of half a
  // millisecond keeps the loop moving when Wait returns 0.
  for (double t = 0; t < 10.0; t += std::max(pacer.Wait(t), 0.0005)) {
    size_t allowed = pacer.Allowance(t);
    if (allowed == 0) continue;
    size_t bytes = allowed + 20;  // a send goes over by the cell it ends on
    // More is spent than was allowed, so the pacer has to carry the excess over into later
    // allowances; forgetting it would let every send gain 20 bytes on the line.
    pacer.Spend(bytes, t);
    total += bytes;
    sends.insert(sends.end(), bytes, t);
  }
  // Slides a one-second window in quarter-second steps over the ten seconds, so a burst lying
  // across a whole second is caught too. At 9600 baud a window may hold 960 bytes, plus a burst of
  // at most 28, plus the 20 of a last overshoot: 1008.
  for (double from = 0; from + 1 <= 10.0; from += 0.25) {
    size_t in = 0;
    for (double s : sends) in += s >= from && s < from + 1;
    ASSERT_LE(double(in), rate + double(pacer.burst()) + 20) << "second from " << from;
  }
  // The lower bound stops a pacer from passing by sending too little: at 9600 baud more than 9120
  // of the 9600 bytes possible in ten seconds must have gone out.
  EXPECT_GT(double(total), rate * 10 * 0.95);
  // The burst is about a 35th of a second's bytes but may be 24 on slow lines. 2400 baud gives 240
  // / 35, under 7, so the 24 counts; 115200 gives 11520 / 35, about 329.
  EXPECT_LE(pacer.burst(), size_t(std::max(24.0, rate / 35) + 1));
}

// 300 and 2400 fall under the burst's 24-byte floor, the other three above it. The L suffixes
// match the fixture's long parameter.
INSTANTIATE_TEST_SUITE_P(Bauds, PacerTest, testing::Values(300L, 2400L, 9600L, 38400L, 115200L));

TEST(PacerTest, NoBaudRateNoLimit) {
  LinePacer pacer(0);
  EXPECT_FALSE(pacer.limited());
  EXPECT_GE(pacer.Allowance(0), LinePacer::kUnlimited);
  // About a thousand million bytes spent at a single moment must leave no debt, so Wait still
  // returns 0.
  pacer.Spend(1 << 30, 0);
  EXPECT_EQ(pacer.Wait(0), 0);
}

}  // namespace
