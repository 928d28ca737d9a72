/*
 * Builds the texts and names that go with the DOS program and the site: the DOSBox settings, the
 * README, the art file names, and the page's tag. NamesFor picks the names, Query joins them into
 * a query string, and FillArtTag places that string in the page, so the page asks for the same
 * names the art is stored under. The two DOS texts pass through DosText last.
 */
#include "front/make/detail/contents.h"

#include <cstring>

#include "front/make/detail/dos_program.h"

#ifndef YEX_VERSION
// Used only when the build defines no version; it shows up in the README.
#define YEX_VERSION "0.0.0"
#endif

namespace yex {

namespace {

// DOS text: CR LF line ends, and nothing beyond ASCII.
std::string DosText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\r\n";
    } else {
      out += (static_cast<unsigned char>(c) < 0x80) ? c : '?';
    }
  }
  return out;
}

std::string BaseName(const std::string& path) {
  // A path without a slash is returned whole.
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string DosboxConf() {
  std::string conf(reinterpret_cast<const char*>(BuiltDosboxConf), BuiltDosboxConfSize);
  std::string out;
  size_t start = 0;
  while (start < conf.size()) {
    size_t end = conf.find('\n', start);
    // A last line without a line feed is still taken, and it gains one in the output.
    if (end == std::string::npos) end = conf.size();
    std::string line = conf.substr(start, end - start);
    // Only a line that is exactly the command is changed here; the file name inside longer lines
    // is handled by the loop below.
    if (line == "YEXINTRO") line = "INTRO";
    // 12 is the length of YEXINTRO.EXE. Each replacement shortens the line by three characters, so
    // the loop ends.
    for (size_t at; (at = line.find("YEXINTRO.EXE")) != std::string::npos;) line.replace(at, 12, "INTRO.EXE");
    out += line + "\n";
    start = end + 1;
  }
  return DosText(out);
}

ArtNames NamesFor(const IntroOptions& intro, const UserPicture& picture) {
  ArtNames n;
  // An SC5 file keeps its own format under an .sc5 name; the layout decides this, not the
  // extension the user's file had. A name left empty means the intro's own art.
  if (!intro.picture.empty()) n.picture = picture.screenLayout ? "picture.png" : "picture.sc5";
  if (!intro.info.empty()) n.info = "info.ans";
  return n;
}

std::string Query(const ArtNames& names) {
  std::string q;
  if (!names.picture.empty()) q = "picture=" + names.picture;
  if (!names.info.empty()) {
    // The ampersand goes only between two parts: with no picture the result is just
    // "info=info.ans", and with neither it is empty.
    if (!q.empty()) q += '&';
    q += "info=";
    q += names.info;
  }
  return q;
}

std::string ReadmeText(const IntroOptions& intro, bool withSite) {
  std::string t = "YEX Intro with your own art\n"
                  "===========================\n"
                  "\n"
                  "Made by yexintro " YEX_VERSION " (yexintro make) from\n"
                  "    the picture             " +
                  (intro.picture.empty() ? std::string("the intro's own") : BaseName(intro.picture)) +
                  "\n"
                  "    the information screen  " +
                  (intro.info.empty() ? std::string("the intro's own") : BaseName(intro.info)) +
                  "\n"
                  "\n"
                  "Files:\n"
                  "    INTRO.EXE     the intro for MS-DOS, your art inside it\n"
                  "    dosbox.conf   DOSBox settings that start it\n"
                  "    intro.gif     a recording of it: the picture fades in, the wave-lines\n"
                  "                  run for ten seconds, then the information screen\n";
  // withSite governs this line and the section on serving the site further down, so the README
  // never describes a folder that was not made.
  if (withSite) t += "    site/         the intro for web browsers, your art beside its page\n";
  t += "    README.TXT    this file\n"
       "\n"
       "In DOSBox: go to this folder and type\n"
       "\n"
       "    dosbox -conf dosbox.conf\n"
       "\n"
       "(dosbox.conf mounts the folder as C: and starts INTRO; it sets\n"
       "cycles=fixed 22500 on the dynamic core, since with cycles=auto a real-mode\n"
       "program gets too few cycles for full-screen effects.)\n"
       "\n"
       "On a real PC or in FreeDOS: copy INTRO.EXE to the machine and type INTRO.\n"
       "It needs a 386 or later with a VGA, about 280 KB of free conventional\n"
       "memory and DOS in real mode: under EMM386 or in a Windows DOS box it says\n"
       "so and exits with code 1. Any key ends the effect; the information screen\n"
       "is left in the DOS text screen.\n";
  if (withSite) {
    t += "\n"
         "The site: put the folder site/ on any web server as it is. To try it on\n"
         "this machine (served to this machine only):\n"
         "\n"
         "    python3 -m http.server --directory site --bind 127.0.0.1 8000\n"
         "\n"
         "and open http://127.0.0.1:8000/ (browsers do not run it from a file).\n";
  }
  t += "\n"
       "The GIF: open intro.gif in a web browser or an image viewer, or post it.\n";
  // Converting the finished text also covers the user's file names, which may hold bytes beyond
  // ASCII.
  return DosText(t);
}

std::string FillArtTag(const std::string& html, const std::string& content) {
  // Only the ampersand is escaped, so content must hold no double quote.
  // "picture=picture.png&info=info.ans" is written with "&amp;" between its two parts.
  std::string escaped;
  for (char c : content) escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
  std::string filled = html;
  size_t at = filled.find(kArtTag);
  // A page without the tag comes back unchanged, and only the first tag is filled.
  if (at != std::string::npos) {
    filled.replace(at, std::strlen(kArtTag), "<meta name=\"yex-art\" content=\"" + escaped + "\">");
  }
  return filled;
}

// Both conditions are needed: an SC5 picture is passed on as its file even when quantize is set.
std::vector<uint8_t> SitePicture(const IntroOptions& intro, const UserPicture& picture) {
  // Otherwise the file as it was read, not read again: what the page shows
  // is what INTRO.EXE and the GIF show.
  return intro.quantize && picture.screenLayout ? PngFromScreenPicture(picture) : picture.file;
}

}  // namespace yex
