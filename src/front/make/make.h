// `yexintro make`: the intro with the user's own art, in a folder to hand
// out: the DOS program, a GIF of it and the web site.
#ifndef YEX_FRONT_MAKE_MAKE_H
#define YEX_FRONT_MAKE_MAKE_H

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "pc/options.h"
#include "sc5/png_picture.h"

namespace yex {

struct MakeOptions {
  std::string out;      // --out DIR: a new or empty folder
  std::string site;     // --site DIR: the built site to copy
  bool noSite = false;  // --no-site
};

// Adds the subcommand with its options; the program's own options reach
// it too (fallthrough). Returns it.
CLI::App* AddMakeCommand(CLI::App& app, MakeOptions& options);

// Makes the folder from the picture and screen already read and checked
// (`picture` empty and `info` empty for the intro's own; `infoFile` the
// screen's file as it was read, for the site); returns the exit
// code. Throws UsageError for what cannot be made (no DOS program in this
// build, no site), FileError when the folder cannot be written; in either
// case nothing is left behind.
int Make(const IntroOptions& intro, const MakeOptions& options, const UserPicture& picture,
         const std::vector<uint8_t>& info, const std::vector<uint8_t>& infoFile);

}  // namespace yex

#endif
