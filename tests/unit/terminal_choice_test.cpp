// Which terminal the program is in and what it draws the frames with: the
// answers as real terminals give them (xterm 379 as a VT340 and plain,
// mlterm 3.9.0, Konsole 22.12.3, kitty 0.26.5, tmux 3.3a; Windows
// Terminal's as it documents them) and the variables they set, into the
// mode and form chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front/terminal/detail/capabilities.h"
#include "front/terminal/detail/console_keys.h"
#include "front/terminal/detail/graphics_query.h"
#include "front/terminal/detail/terminal_identity.h"
#include "front/terminal/detail/tmux.h"

namespace {

using yex::term::EnvironmentMap;
using yex::term::GraphicsMode;
using yex::term::Kept;
using yex::term::KittyForm;
using yex::term::SixelForm;

// As the terminals answered GraphicsQuery() under Xvfb.
const std::string kXtermVt340 =
    "\x1bP>|XTerm(379)\x1b\\\x1b[>19;379;0c\x1b[?1;0;256S\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;16;22;28c";
// The device attributes lack 4, the mark of sixel, and both graphics questions come back with
// status 3, a failure. That leaves half blocks for this terminal.
const std::string kXtermPlain =
    "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[?1;3S\x1b[?2;3S\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
// There is no XTVERSION reply here, so the name has to come from the secondary attributes
// 24;279;0, and the version from the environment if it is there at all.
const std::string kMlterm =
    "\x1b[>24;279;0c\x1b[?1;0;1024S\x1b[?1;3;0S\x1b[4;456;800t\x1b[?63;1;2;3;4;6;7;15;18;22;29c";
// Offers both ways to draw: the OK to the kitty query comes first, and the 4 among the device
// attributes stands for sixel. ChooseGraphics is expected to prefer kitty graphics.
const std::string kKonsole =
    "\x1b_Gi=31;OK\x1b\\\x1bP>|Konsole 22.12.3\x1b\\\x1b[>1;115;0c\x1b[?1;0;256S\x1b[?2;0;16384;16384S"
    "\x1b[4;476;880t\x1b[?62;1;4c";
// Its device attributes hold no 4 and end in an empty parameter, so the OK at the start is the
// only sign of graphics, and the parser must cope with the stray semicolon.
const std::string kKitty = "\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;26c\x1b[4;684;999t\x1b[?62;c";
// tmux answers for itself: no APC asked, DA1 with 4 only where built with
// sixel.
const std::string kTmux = "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?1;2c";
const std::string kTmuxSixel = "\x1bP>|tmux 3.4\x1b\\\x1b[>84;0;0c\x1b[?1;2;4c";
// Windows Terminal in a window of 100x30 cells, as its own change notes
// and tests give its answers (not recorded here): no XTVERSION, no
// XTSMGRAPHICS; DA2 0;10;1; the text area in its sixel's cells of 10x20;
// DA1 with 4 since 1.22.
const std::string kWindowsTerminal = "\x1b[>0;10;1c\x1b[4;600;1000t\x1b[?61;4;6;7;14;21;22;23;24;28;32;42c";
const std::string kWindowsTerminal121 = "\x1b[>0;10;1c\x1b[4;600;1000t\x1b[?61;6;7;14;21;22;23;24;28;32;42c";

// Feeds the answers one byte at a time through a new parser, so nothing carries over between
// cases. Bytes the parser does not recognise as part of an answer would come out of TakeTyped() as
// keystrokes, so that must be empty. The report is returned by value because the parser ends with
// the call.
yex::term::TerminalReport Parse(const std::string& answers) {
  yex::term::ReplyParser parser;
  for (char c : answers) parser.Feed(c);
  EXPECT_EQ(parser.TakeTyped(), "") << "an answer taken for keys";
  return parser.report();
}

TEST(ReplyParser, ReadsWhatTheTerminalIs) {
  struct Case {
    std::string answers, version;
    std::vector<int> secondary;
  };
  // Where a terminal does not name itself the version stays empty, and without a DA2 reply the
  // list of numbers does too. The last case has a control character inside the name, which comes
  // out as a question mark.
  for (const Case& c :
       {Case{kXtermVt340, "XTerm(379)", {19, 379, 0}}, Case{kMlterm, "", {24, 279, 0}},
        Case{kKonsole, "Konsole 22.12.3", {1, 115, 0}}, Case{kKitty, "kitty(0.26.5)", {1, 4000, 26}},
        Case{kWindowsTerminal, "", {0, 10, 1}}, Case{"\x1bP>|a\x01name\x1b\\\x1b[?62c", "a?name", {}}}) {
    const yex::term::TerminalReport r = Parse(c.answers);
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(r.version, c.version);
    EXPECT_EQ(r.secondary, c.secondary);
  }
  // The questions: what it is before the device attributes that end them;
  // the kitty query left out, or wrapped for tmux.
  const std::string q = yex::term::GraphicsQuery();
  // Replies come in the order of the questions, and terminals that ignore the others still answer
  // the plain device attributes. With that question last, its reply tells that no earlier answer
  // is still to come.
  EXPECT_LT(q.find("\x1b[>q"), q.find("\x1b[c"));
  EXPECT_LT(q.find("\x1b[>c"), q.find("\x1b[c"));
  EXPECT_EQ(yex::term::GraphicsQuery(false).find("\x1b_G"), std::string::npos);
  // Inside tmux's passthrough each Escape of the wrapped sequence is doubled, hence two before _G.
  // Position 0 means that the wrapped kitty query opens the whole string.
  EXPECT_EQ(yex::term::GraphicsQuery(true, true).find("\x1bPtmux;\x1b\x1b_Gi=31,"), 0u);
}

// A Windows console's key records into the bytes the answers were: as
// Wine's console gives them (each Escape Alt on the next character, key
// releases between) and as a console that passes the Escape on.
TEST(ConsoleKeyBytes, TheAnswersWhole) {
  using yex::term::ConsoleKey;
  // A key record here is pressed or released, character, Alt, Ctrl. Escape followed by [ becomes
  // three records: Alt down with character 0, [ down with Alt, and [ up with Alt. Out of these
  // must come just the two bytes Escape and [, so the first and the last have to give nothing.
  auto wine = [](const std::string& answers) {
    std::vector<ConsoleKey> keys;
    bool alt = false;
    for (char c : answers) {
      if (c == '\x1b') {
        alt = true;
        keys.push_back({true, 0, true, false});  // Alt itself: no character
        continue;
      }
      keys.push_back({true, char16_t(c), alt, false});
      keys.push_back({false, char16_t(c), alt, false});
      // Alt covers only the one character after the Escape; left on, it would put an Escape before
      // each later character as well.
      alt = false;
    }
    return keys;
  };
  // Here the Escape is a record of its own and the next character may carry Alt as well. The
  // converter must notice that the Escape has already gone out, or the answer would hold it twice.
  auto passedOn = [](const std::string& answers) {
    std::vector<ConsoleKey> keys;
    for (size_t i = 0; i < answers.size(); ++i) {
      // The character after the Escape may come with Alt too.
      keys.push_back({true, char16_t(answers[i]), i > 0 && answers[i - 1] == '\x1b', false});
    }
    return keys;
  };
  for (const std::string& answers : {kTmux, kWindowsTerminal}) {
    for (const auto& keys : {wine(answers), passedOn(answers)}) {
      // The converter remembers earlier records, such as an Escape just sent or half a character,
      // so each sequence gets a new one and its keys go in strictly in order.
      yex::term::ConsoleKeyBytes bytes;
      std::string out;
      for (const ConsoleKey& key : keys) out += bytes.Bytes(key);
      EXPECT_EQ(out, answers);
      EXPECT_TRUE(Parse(out).answered);
    }
  }
  // AltGr (Ctrl+Alt) is a character of its own; a character beyond 16 bits
  // comes in two records; half of one is no character.
  yex::term::ConsoleKeyBytes bytes;
  // With Ctrl and Alt together the character comes out bare, while Alt alone puts an Escape before
  // it.
  EXPECT_EQ(bytes.Bytes({true, u'@', true, true}), "@");
  EXPECT_EQ(bytes.Bytes({true, u'x', true, false}), "\x1bx");
  // The first half is held back and gives nothing yet. 0xD83D and 0xDE00 join to U+1F600, which is
  // four bytes in UTF-8. The same second half again has no partner, since the first was used up,
  // and turns into a question mark.
  EXPECT_EQ(bytes.Bytes({true, char16_t(0xD83D), false, false}), "");
  EXPECT_EQ(bytes.Bytes({true, char16_t(0xDE00), false, false}), "\xF0\x9F\x98\x80");
  EXPECT_EQ(bytes.Bytes({true, char16_t(0xDE00), false, false}), "?");
  EXPECT_EQ(bytes.Bytes({true, u'\u00e9', false, false}), "\xC3\xA9");
}

TEST(TerminalIdentity, FromTheEnvironment) {
  struct Case {
    EnvironmentMap env;
    const char *name, *version;
  };
  // Packed version numbers are split by hundreds: 221203 gives 22, 12 and 3, and 6800 gives 0, 68
  // and 0. TERM_PROGRAM wins over WT_SESSION when both are set. A TERM_PROGRAM of tmux and a TERM
  // of xterm-256color leave the name empty, since neither tells which terminal is doing the
  // drawing.
  for (const Case& c : {
           Case{{{"MLTERM", "3.9.0"}, {"TERM", "mlterm"}}, "mlterm", "3.9.0"},
           Case{{{"KONSOLE_VERSION", "221203"}, {"TERM", "xterm-256color"}}, "Konsole", "22.12.3"},
           Case{{{"KITTY_WINDOW_ID", "1"}, {"TERM", "xterm-kitty"}}, "kitty", ""},
           Case{{{"TERM", "xterm-kitty"}}, "kitty", ""},
           Case{{{"XTERM_VERSION", "XTerm(379)"}, {"TERM", "xterm"}}, "xterm", "379"},
           Case{{{"VTE_VERSION", "6800"}}, "VTE", "0.68.0"},
           Case{{{"TERM_PROGRAM", "WezTerm"}, {"TERM_PROGRAM_VERSION", "20230712"}}, "WezTerm", "20230712"},
           Case{{{"WT_SESSION", "4d3c5b1e-0d2f-4a7c-9a43-1c3f5e7a9b21"}}, "Windows Terminal", ""},
           Case{{{"WT_SESSION", "4d3c5b1e"}, {"TERM_PROGRAM", "vscode"}}, "vscode", ""},
           Case{{{"TERM_PROGRAM", "tmux"}, {"TERM_PROGRAM_VERSION", "3.3a"}, {"TERM", "tmux-256color"}}, "", ""},
           Case{{{"TERM", "xterm-256color"}}, "", ""},
           Case{{}, "", ""},
       }) {
    const yex::term::TerminalIdentity id = yex::term::IdentityFromEnvironment(c.env);
    EXPECT_EQ(id.name, c.name) << id.Describe();
    EXPECT_EQ(id.version, c.version) << id.Describe();
  }
}

TEST(TerminalIdentity, VersionsAndTheTable) {
  EXPECT_EQ(yex::term::VersionNumbers("22.12.3"), (std::vector<int>{22, 12, 3}));
  // Reading stops at the letter, so the release suffix is dropped and 3.3a compares like 3.3.
  EXPECT_EQ(yex::term::VersionNumbers("3.3a"), (std::vector<int>{3, 3}));
  EXPECT_EQ(yex::term::VersionNumbers("x"), std::vector<int>{});
  // TraitsFor gives a null pointer for a terminal it has no entry for. Turning that into Unknown
  // makes a missing kitty entry fail the checks below instead of crashing the test.
  auto edits = [](const char* version) {
    const yex::term::TerminalTraits* t = yex::term::TraitsFor({"kitty", version, ""});
    return t != nullptr ? t->kittyEdits : Kept::Unknown;
  };
  EXPECT_EQ(edits("0.26.5"), Kept::Yes);
  // The first version whose edits are kept: 0.20.0 itself counts, and 0.19.3 just below it does
  // not.
  EXPECT_EQ(edits("0.20.0"), Kept::Yes);
  EXPECT_EQ(edits("0.19.3"), Kept::No);
  EXPECT_EQ(edits(""), Kept::No) << "a version not known is the oldest";
  EXPECT_EQ(yex::term::TraitsFor({"nobody", "1", ""}), nullptr);
  // Windows Terminal's name is two words, should it ever say it.
  yex::term::TerminalReport wt;
  wt.version = "Windows Terminal 1.24.2372.0";
  const yex::term::TerminalIdentity id = yex::term::IdentityFromAnswers(wt);
  // The name ends where the version number begins, not at the first space, which would have left
  // only Windows.
  EXPECT_EQ(id.name, "Windows Terminal");
  EXPECT_EQ(id.version, "1.24.2372.0");
}

TEST(TmuxAnswer, PassthroughAndThePanesPlace) {
  struct Case {
    const char* answer;
    Kept passthrough;
    int top, left;
  };
  // The first line of the answer is the passthrough setting, where all counts like on, and the
  // second is the pane's top and left. An empty answer leaves the setting Unknown rather than No.
  // The last case has a place that cannot be used: it becomes 0 0, while the setting read before
  // it still stands.
  for (const Case& c :
       {Case{"on\n0 0\n", Kept::Yes, 0, 0}, Case{"all\n12 40\n", Kept::Yes, 12, 40}, Case{"off\n3 0\n", Kept::No, 3, 0},
        Case{"", Kept::Unknown, 0, 0}, Case{"on\n-1 x\n", Kept::Yes, 0, 0}}) {
    // TmuxFromAnswer writes into a state it is given, so each case starts from a new one;
    // otherwise a value left by the case before could pass for a parsed one.
    yex::term::TmuxState state;
    yex::term::TmuxFromAnswer(c.answer, state);
    EXPECT_EQ(state.passthrough, c.passthrough) << c.answer;
    EXPECT_EQ(state.paneTop, c.top) << c.answer;
    EXPECT_EQ(state.paneLeft, c.left) << c.answer;
  }
}

// The answers and the environment into the mode and form, as the host
// makes them: what the terminal is, what it draws right, tmux around it.
TEST(ChooseGraphics, ByWhatTheTerminalIs) {
  struct Case {
    const char* name;
    std::string answers;
    EnvironmentMap env;
    Kept passthrough;  // what tmux said, inside it
    GraphicsMode mode;
    // Compared only when the mode is Sixel, as the kitty form is only for Kitty. In the other rows
    // the two just hold a filler value.
    SixelForm sixel;
    KittyForm kitty;
    // Whether the pictures must be wrapped in tmux's passthrough to reach the terminal around it.
    // This one is compared in every row.
    bool wrapped;
    std::vector<const char*> said;  // words of what --verbose says
  };
  const EnvironmentMap tmuxEnv{{"TMUX", "/tmp/tmux-0/default,1,0"},
                               {"TERM", "tmux-256color"},
                               {"TERM_PROGRAM", "tmux"},
                               {"TERM_PROGRAM_VERSION", "3.3a"}};
  // Adds variables that tmux has passed on from the terminal around it. It works on a copy,
  // because several rows use tmuxEnv unchanged.
  auto inTmux = [&](EnvironmentMap more) {
    EnvironmentMap env = tmuxEnv;
    env.insert(more.begin(), more.end());
    return env;
  };
  // What a terminal answers outranks what the environment says: with xterm's answers and MLTERM
  // set, xterm is chosen, because such variables are inherited by programs started from another
  // terminal. Inside tmux, kitty graphics need the passthrough on and also either an OK to the
  // query or a variable naming a terminal known to take them. So KITTY_WINDOW_ID leads to Kitty,
  // XTERM_VERSION to half blocks. A terminal nobody knows gets the form that works everywhere,
  // opaque bands or whole images.
  const std::vector<Case> cases{
      {"xterm as a VT340",
       kXtermVt340,
       {{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}},
       Kept::Unknown,
       GraphicsMode::Sixel,
       SixelForm::Transparent,
       KittyForm::Whole,
       false,
       {"xterm 379 (XTVERSION, XTERM_VERSION)", "sixel, in transparent bands", "keeps sixel transparency"}},
      {"xterm",
       kXtermPlain,
       {{"TERM", "xterm"}},
       Kept::Unknown,
       GraphicsMode::Blocks,
       SixelForm::Opaque,
       KittyForm::Whole,
       false,
       {"sixel no", ": half blocks"}},
      {"mlterm 3.9",
       kMlterm,
       {{"TERM", "mlterm"}, {"MLTERM", "3.9.0"}},
       Kept::Unknown,
       GraphicsMode::Sixel,
       SixelForm::Opaque,
       KittyForm::Whole,
       false,
       {"mlterm 3.9.0 (DA2 24;279;0, MLTERM=3.9.0)", "1024 colour registers", "sixel, in opaque bands",
        "paints sixel transparency"}},
      {"mlterm over SSH",
       kMlterm,
       {{"TERM", "mlterm"}},
       Kept::Unknown,
       GraphicsMode::Sixel,
       SixelForm::Opaque,
       KittyForm::Whole,
       false,
       {"mlterm (DA2 24;279;0, TERM=mlterm)"}},
      {"Konsole 22.12.3",
       kKonsole,
       {{"TERM", "xterm-256color"}, {"KONSOLE_VERSION", "221203"}},
       Kept::Unknown,
       GraphicsMode::Kitty,
       SixelForm::Opaque,
       KittyForm::Whole,
       false,
       {"Konsole 22.12.3 (XTVERSION, KONSOLE_VERSION=221203)", "kitty graphics, images replaced whole",
        "no kitty edits in place"}},
      {"Konsole over SSH",
       kKonsole,
       {{"TERM", "xterm-256color"}},
       Kept::Unknown,
       GraphicsMode::Kitty,
       SixelForm::Opaque,
       KittyForm::Whole,
       false,
       {"Konsole 22.12.3 (XTVERSION)"}},
      {"kitty",
       kKitty,
       {{"TERM", "xterm-kitty"}, {"KITTY_WINDOW_ID", "1"}},
       Kept::Unknown,
       GraphicsMode::Kitty,
       SixelForm::Opaque,
       KittyForm::Edits,
       false,
       {"kitty 0.26.5 (XTVERSION", "edited in place"}},
      {"kitty 0.19",
       "\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.19.3)\x1b\\\x1b[4;684;999t\x1b[?62;c",
       {},
       Kept::Unknown,
       GraphicsMode::Kitty,
       SixelForm::Opaque,
       KittyForm::Whole,
       false,
       {"images replaced whole"}},
      {"Windows Terminal 1.22",
       kWindowsTerminal,
       {{"WT_SESSION", "4d3c5b1e-0d2f-4a7c-9a43-1c3f5e7a9b21"}},
       Kept::Unknown,
       GraphicsMode::Sixel,
       SixelForm::Transparent,
       KittyForm::Whole,
       false,
       {"sixel yes", "text area 1000x600", "Windows Terminal (DA2 0;10;1, WT_SESSION)", "sixel, in transparent bands",
        "keeps sixel transparency"}},
      {"Windows Terminal 1.22 over SSH",
       kWindowsTerminal,
       {{"TERM", "xterm-256color"}},
       Kept::Unknown,
       GraphicsMode::Sixel,
       SixelForm::Transparent,
       KittyForm::Whole,
       false,
       {"Windows Terminal (DA2 0;10;1)"}},
      {"Windows Terminal before 1.22",
       kWindowsTerminal121,
       {{"WT_SESSION", "4d3c5b1e-0d2f-4a7c-9a43-1c3f5e7a9b21"}},
       Kept::Unknown,
       GraphicsMode::Blocks,
       SixelForm::Opaque,
       KittyForm::Whole,
       false,
       {"sixel no", ": half blocks"}},
      {"an unknown sixel terminal",
       "\x1b[?1;0;256S\x1b[?63;4c",
       {{"TERM", "xterm-256color"}},
       Kept::Unknown,
       GraphicsMode::Sixel,
       SixelForm::Opaque,
       KittyForm::Whole,
       false,
       {"in opaque bands, which every terminal draws right"}},
      {"an unknown kitty terminal",
       "\x1b_Gi=31;OK\x1b\\\x1b[?62c",
       {{"TERM", "xterm-256color"}},
       Kept::Unknown,
       GraphicsMode::Kitty,
       SixelForm::Opaque,
       KittyForm::Whole,
       false,
       {"images replaced whole, which every terminal draws right"}},
      {"mlterm's variable, xterm's answers",
       kXtermVt340,
       {{"MLTERM", "3.9.0"}},
       Kept::Unknown,
       GraphicsMode::Sixel,
       SixelForm::Transparent,
       KittyForm::Whole,
       false,
       {"xterm 379 (XTVERSION)"}},
      {"tmux 3.3a without sixel",
       kTmux,
       tmuxEnv,
       Kept::No,
       GraphicsMode::Blocks,
       SixelForm::Opaque,
       KittyForm::Whole,
       false,
       {"inside tmux 3.3a, allow-passthrough off", "no sixel", ": half blocks"}},
      {"tmux with sixel",
       kTmuxSixel,
       tmuxEnv,
       Kept::No,
       GraphicsMode::Sixel,
       SixelForm::Opaque,
       KittyForm::Whole,
       false,
       {"sixel, in opaque bands", "which tmux passes on"}},
      {"tmux passing on to kitty",
       kTmux,
       inTmux({{"KITTY_WINDOW_ID", "1"}}),
       Kept::Yes,
       GraphicsMode::Kitty,
       SixelForm::Opaque,
       KittyForm::Whole,
       true,
       {"allow-passthrough on", "through tmux's passthrough"}},
      {"tmux passing on to kitty, which answered",
       "\x1b_Gi=31;OK\x1b\\" + kTmux,
       tmuxEnv,
       Kept::Yes,
       GraphicsMode::Kitty,
       SixelForm::Opaque,
       KittyForm::Whole,
       true,
       {"through tmux's passthrough"}},
      {"tmux passing on to Konsole",
       kTmux,
       inTmux({{"KONSOLE_VERSION", "221203"}}),
       Kept::Yes,
       GraphicsMode::Kitty,
       SixelForm::Opaque,
       KittyForm::Whole,
       true,
       {"Konsole 22.12.3 (KONSOLE_VERSION"}},
      {"tmux passing on, around it xterm",
       kTmux,
       inTmux({{"XTERM_VERSION", "XTerm(379)"}}),
       Kept::Yes,
       GraphicsMode::Blocks,
       SixelForm::Opaque,
       KittyForm::Whole,
       false,
       {"not known to take kitty graphics"}},
  };
  for (const Case& c : cases) {
    yex::term::GraphicsContext context;
    const yex::term::TerminalReport report = Parse(c.answers);
    context.noPixels = yex::term::NoPixelsIn(c.env);
    // The context holds only a pointer, so the report must live until ChooseGraphics has returned.
    context.report = &report;
    context.pixelsKnown = true;
    context.identity = yex::term::IdentifyTerminal(&report, c.env);
    context.tmux = yex::term::TmuxFromEnvironment(c.env);
    // This must follow the line above, which replaces the whole tmux state and would wipe out the
    // setting. The environment can tell that tmux is there, but the setting comes from the row, in
    // place of an answer from tmux.
    context.tmux.passthrough = c.passthrough;
    const yex::term::GraphicsChoice choice = yex::term::ChooseGraphics(GraphicsMode::Auto, context);
    EXPECT_EQ(choice.mode, c.mode) << c.name << ": " << choice.why;
    if (c.mode == GraphicsMode::Sixel) {
      EXPECT_EQ(choice.sixel, c.sixel) << c.name;
    }
    if (c.mode == GraphicsMode::Kitty) {
      EXPECT_EQ(choice.kitty, c.kitty) << c.name;
    }
    EXPECT_EQ(choice.tmuxPassthrough, c.wrapped) << c.name;
    // Only fragments are looked for, so the wording around them can change without breaking the
    // rows.
    for (const char* word : c.said) EXPECT_NE(choice.why.find(word), std::string::npos) << c.name << ": " << choice.why;
    // One newline at most means two lines at most.
    EXPECT_LE(std::count(choice.why.begin(), choice.why.end(), '\n'), 1) << c.name << ": more than two lines";
  }
}

// Forced modes take the form the terminal draws right too; screen and the
// Linux console are not asked.
TEST(ChooseGraphics, ForcedAndNotAsked) {
  // None of the contexts in this test has a report, so the forms below follow from the identity or
  // the tmux state alone.
  yex::term::GraphicsContext konsole;
  konsole.identity = {"Konsole", "22.12.3", "KONSOLE_VERSION=221203"};
  konsole.pixelsKnown = true;
  // Left to itself the choice for Konsole is kitty graphics, but a forced mode still has to come
  // with a form that this terminal draws right.
  EXPECT_EQ(yex::term::ChooseGraphics(GraphicsMode::Sixel, konsole).sixel, SixelForm::Opaque);
  EXPECT_EQ(yex::term::ChooseGraphics(GraphicsMode::Kitty, konsole).kitty, KittyForm::Whole);
  yex::term::GraphicsContext xterm;
  xterm.identity = {"xterm", "379", "XTVERSION"};
  // The same forced mode gives another form here, because xterm keeps what transparent sixels
  // leave unpainted.
  EXPECT_EQ(yex::term::ChooseGraphics(GraphicsMode::Sixel, xterm).sixel, SixelForm::Transparent);
  yex::term::GraphicsContext tmux;
  tmux.tmux.inside = true;
  tmux.tmux.passthrough = Kept::Yes;
  EXPECT_TRUE(yex::term::ChooseGraphics(GraphicsMode::Kitty, tmux).tmuxPassthrough);
  // Forcing the mode does not force the wrapping: with the passthrough off, tmux would not hand
  // the wrapped sequences on.
  tmux.tmux.passthrough = Kept::No;
  EXPECT_FALSE(yex::term::ChooseGraphics(GraphicsMode::Kitty, tmux).tmuxPassthrough);
  // The result is a reason in words, and an empty string means that the terminal may be asked
  // about pixels.
  EXPECT_NE(yex::term::NoPixelsIn({{"STY", "1.pts-0.host"}, {"TERM", "screen"}}), "");
  EXPECT_NE(yex::term::NoPixelsIn({{"TERM", "linux"}}), "");
  EXPECT_EQ(yex::term::NoPixelsIn({{"TMUX", "/tmp/x,1,0"}, {"TERM", "tmux-256color"}}), "") << "tmux is asked";
}

}  // namespace
