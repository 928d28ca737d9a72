/*
 * Finds a built web site, reads it whole into memory and fills the tag in its page that names the
 * art. FindSite only chooses a folder; ReadSite then checks it and guarantees the tag that
 * FillArtTag later replaces. Failures are reported as UsageError.
 */
#include "front/make/site.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <system_error>

#include "pc/options.h"

#ifndef YEX_BUILD_DIR
#define YEX_BUILD_DIR ""
#endif
#ifndef YEX_BUILT_SITE
#define YEX_BUILT_SITE ""
#endif

namespace yex {

namespace fs = std::filesystem;

namespace {

fs::path ProgramFolder() {
  std::error_code e;
  // The link is Linux's path to the running program. If it cannot be read, the empty path makes
  // FindSite pass over both default places.
  fs::path self = fs::read_symlink("/proc/self/exe", e);
  return e ? fs::path() : self.parent_path();
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code e;
  // Compares the folders themselves, so a symbolic link or another spelling still matches. An
  // error counts as different.
  return !a.empty() && !b.empty() && fs::equivalent(a, b, e);
}

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw UsageError("cannot read '" + path + "': " + std::strerror(errno));
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  // errno is saved before fclose, which may change it. A folder, for example, can open on Linux
  // and fail only at the read.
  int why = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (why != 0) throw UsageError("cannot read '" + path + "': " + std::strerror(why));
  return bytes;
}

std::string FindSite(const std::string& given) {
  if (!given.empty()) return given;
  fs::path program = ProgramFolder();
  std::error_code e;
  fs::path installed = program / "../share/yexintro/site";
  // With the program in /usr/bin this is /usr/share/yexintro/site, the ".." resolved.
  if (!program.empty() && fs::is_directory(installed, e)) return fs::weakly_canonical(installed, e).string();
  if (SameFolder(program, YEX_BUILD_DIR) && fs::is_directory(YEX_BUILT_SITE, e)) return YEX_BUILT_SITE;
  throw UsageError(
      "no web site to copy: name a built one with --site DIR (cmake --preset web && cmake --build --preset web "
      "builds build/web/site), or leave it out with --no-site");
}

Site ReadSite(const std::string& dir) {
  std::error_code e;
  const std::string site = "the site '" + dir + "'";
  if (!fs::is_directory(dir, e)) throw UsageError(site + " is not a folder");
  if (!fs::is_regular_file(fs::path(dir) / "index.html", e)) {
    throw UsageError(site + " has no index.html: it is not a built site");
  }
  Site built{dir, {}};
  // The iterator yields a folder before its contents, the order WriteSite needs. Linked folders
  // are entered and stored as ordinary ones.
  fs::recursive_directory_iterator it(dir, fs::directory_options::follow_directory_symlink, e), end;
  for (; !e && it != end; it.increment(e)) {
    const fs::path& p = it->path();
    std::string relative = fs::relative(p, dir).generic_string();
    if (it->is_directory(e)) {
      built.entries.push_back({relative, true, {}});
    } else if (it->is_regular_file(e)) {
      built.entries.push_back({relative, false, ReadWholeFile(p.string())});
    } else {
      throw UsageError(site + " holds '" + relative + "', which is neither a file nor a folder");
    }
  }
  // An error also ends the loop, so this tells a failed walk from a finished one.
  if (e) throw UsageError("cannot read " + site + ": " + e.message());
  for (const SiteEntry& entry : built.entries) {
    if (entry.path != "index.html") continue;
    std::string html(entry.bytes.begin(), entry.bytes.end());
    if (html.find(kArtTag) == std::string::npos) {
      throw UsageError("the index.html of " + site + " has no empty " + std::string(kArtTag) +
                       " tag to name the art in; build the site anew");
    }
  }
  return built;
}

std::string FillArtTag(const std::string& html, const std::string& content) {
  std::string escaped;
  // Only ampersands are escaped, so `content` must hold no double quote.
  for (char c : content) escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
  std::string filled = html;
  size_t at = filled.find(kArtTag);
  // Without the tag the page comes back unchanged; with several, only the first is filled.
  if (at != std::string::npos) {
    filled.replace(at, std::strlen(kArtTag), "<meta name=\"yex-art\" content=\"" + escaped + "\">");
  }
  return filled;
}

}  // namespace yex
