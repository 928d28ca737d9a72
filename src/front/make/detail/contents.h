// What `yexintro make` writes, as bytes, apart from the GIF and the copied
// site: the same for the program and for the maker page (src/front/web),
// which fills the same art area and names the same files.
#ifndef YEX_FRONT_MAKE_DETAIL_CONTENTS_H
#define YEX_FRONT_MAKE_DETAIL_CONTENTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "pc/options.h"
#include "sc5/png_picture.h"

namespace yex {

// The empty tag the built page carries, which `make` fills.
inline constexpr char kArtTag[] = "<meta name=\"yex-art\" content=\"\">";

// intro.gif: the recording of this effect, with a key at this second (the
// wave-lines for ten seconds, then the user's screen), from midnight.
inline constexpr char kGifEffect[] = "wave";
inline constexpr double kGifKeyAt = 10;

// The shipped DOSBox settings, starting INTRO.EXE instead of YEXINTRO.EXE.
std::string DosboxConf();

// README.TXT: `intro.picture` and `intro.info` are the files as given (their
// base names are shown), empty for the intro's own.
std::string ReadmeText(const IntroOptions& intro, bool withSite);

// The user's two files as the site names them (empty: the intro's own); a
// PNG is what gives the screen layout.
struct ArtNames {
  std::string picture, info;
};
ArtNames NamesFor(const IntroOptions& intro, const UserPicture& picture);

// The tag's query for those names, "picture=picture.png&info=info.ans".
std::string Query(const ArtNames& names);

// The page with its tag filled to name `content` (a query string such as
// "picture=picture.png&info=info.ans"), written as HTML writes an ampersand
// in an attribute.
std::string FillArtTag(const std::string& html, const std::string& content);

// The picture's file for the site: the file as it was read, or, for a
// picture made by --quantize, the indexed PNG of it (the page has no
// quantizer).
std::vector<uint8_t> SitePicture(const IntroOptions& intro, const UserPicture& picture);

}  // namespace yex

#endif
