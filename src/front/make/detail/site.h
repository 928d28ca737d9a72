// The web site `yexintro make` copies: a site the web preset built, whose
// page takes its art from a <meta name="yex-art"> tag when its address has
// no query.
#ifndef YEX_FRONT_MAKE_DETAIL_SITE_H
#define YEX_FRONT_MAKE_DETAIL_SITE_H

#include <cstdint>
#include <string>
#include <vector>

#include "front/make/detail/contents.h"

namespace yex {

struct SiteEntry {
  std::string path;  // relative to the site's folder, '/' between parts
  bool folder = false;
  std::vector<uint8_t> bytes;
};

// A built site, every file read, folders before what they hold.
struct Site {
  std::string from;
  std::vector<SiteEntry> entries;
};

// Where the site comes from: `given` (--site) when it is not empty; else the
// installed one (share/yexintro/site beside the program's bin/); else, for
// the program in its build tree, the web preset's build/web/site. Throws
// UsageError when there is none.
std::string FindSite(const std::string& given);

// Reads the whole site at `dir`; its index.html must hold kArtTag. Throws
// UsageError saying what is wrong.
Site ReadSite(const std::string& dir);

// The whole of a file; throws UsageError with the reason it cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

}  // namespace yex

#endif
