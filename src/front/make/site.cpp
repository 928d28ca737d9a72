#include "front/make/detail/site.h"

#include <algorithm>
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

namespace {

// Whether `inner` is `outer` or lies within it (both canonical).
bool Within(const fs::path& inner, const fs::path& outer) {
  auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return o == outer.end();
}

// Reads `folder` (which the site calls `relative`) into `built`, in the
// order of names, each folder before what it holds. A symbolic link is taken
// as what it points to, as a web server serves it: the file is copied, the
// folder walked. A link to a folder that holds it (a loop, or a way up
// into the whole tree above) is refused, as is one that leads nowhere.
void ReadFolder(const fs::path& folder, const std::string& relative, std::vector<fs::path>& walking, Site& built,
                const std::string& site) {
  auto refuse = [&](const std::string& what, const std::string& why) {
    return UsageError("cannot read " + site + ": '" + what + "': " + why);
  };
  std::error_code e;
  fs::path real = fs::canonical(folder, e);
  if (e) throw refuse(relative, e.message());
  for (const fs::path& outer : walking) {
    if (Within(outer, real)) throw refuse(relative, "a symbolic link to a folder that holds it");
  }
  walking.push_back(real);
  std::vector<std::string> names;
  fs::directory_iterator it(folder, e), end;
  for (; !e && it != end; it.increment(e)) names.push_back(it->path().filename().string());
  if (e) throw refuse(relative.empty() ? "." : relative, e.message());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // Built from the names themselves, never from where a link leads: what
    // is written stays inside the folder made.
    std::string path = relative.empty() ? name : relative + "/" + name;
    fs::path p = folder / name;
    fs::file_status status = fs::status(p, e);
    if (e) throw refuse(path, e.message());
    if (fs::is_directory(status)) {
      built.entries.push_back({path, true, {}});
      ReadFolder(p, path, walking, built, site);
    } else if (fs::is_regular_file(status)) {
      built.entries.push_back({path, false, ReadWholeFile(p.string())});
    } else {
      throw UsageError(site + " holds '" + path + "', which is neither a file nor a folder");
    }
  }
  walking.pop_back();
}

}  // namespace

Site ReadSite(const std::string& dir) {
  std::error_code e;
  const std::string site = "the site '" + dir + "'";
  if (!fs::is_directory(dir, e)) throw UsageError(site + " is not a folder");
  if (!fs::is_regular_file(fs::path(dir) / "index.html", e)) {
    throw UsageError(site + " has no index.html: it is not a built site");
  }
  Site built{dir, {}};
  std::vector<fs::path> walking;
  ReadFolder(dir, "", walking, built, site);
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

}  // namespace yex
