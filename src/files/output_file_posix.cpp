// POSIX systems: the temporary file is made by mkstemp beside the target and
// renamed over it, synced first; what is replaced gives it its owner and
// mode. Symbolic links are followed to the file they name. What is in the
// system's /dev, /proc and /sys, a device or a pipe, is written in place,
// and so is a file the user may write in a folder where they may not
// replace it (a sticky one that is not theirs).
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/detail/output_file_system.h"
#include "files/output_file.h"

namespace yex {

namespace output_system {

namespace {

std::string Reason() { return std::strerror(errno); }

// The system's own folders: what is there is a device or stands for one
// (/dev/stdout, /proc/self/fd/1), and is never replaced.
bool InSystemFolder(const std::string& path) {
  char real[PATH_MAX];
  if (realpath(Split(path).dir.c_str(), real) == nullptr) return false;
  for (const char* system : {"/dev", "/proc", "/sys"}) {
    size_t n = std::strlen(system);
    if (std::strncmp(real, system, n) == 0 && (real[n] == 0 || real[n] == '/')) return true;
  }
  return false;
}

// Symbolic links followed to the file they name, unless the way leads
// through a system folder, where the system follows it on opening.
Target Resolve(const std::string& path) {
  std::string at = path;
  struct stat st {};
  bool exists = false, inSystem = false;
  for (int hops = 0;; ++hops) {
    if (InSystemFolder(at)) {
      inSystem = true;
      exists = stat(path.c_str(), &st) == 0;
      break;
    }
    if (lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) throw FileError("cannot write '" + path + "': " + Reason());
      break;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      break;
    }
    char link[PATH_MAX];
    ssize_t n = -1;
    if (hops == 40) {
      errno = ELOOP;  // as opening it would say
    } else {
      n = readlink(at.c_str(), link, sizeof link - 1);
    }
    if (n < 0) throw FileError("cannot write '" + path + "': " + Reason());
    link[n] = 0;
    at = link[0] == '/' ? std::string(link) : Split(at).dir + "/" + link;
  }
  Target t;
  t.path = at;
  t.exists = exists;
  t.folder = exists && S_ISDIR(st.st_mode);
  t.inPlace = inSystem || (exists && !S_ISREG(st.st_mode));
  if (exists) {
    t.owner = st.st_uid;
    t.group = st.st_gid;
    t.mode = st.st_mode & 07777;
  }
  return t;
}

// Whether the user may write `path` as it is, by its mode, its owner and the
// file system, as opening it for writing would be allowed.
bool MayWrite(const std::string& path, int how) { return faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS) == 0; }

}  // namespace

PathParts Split(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool IsSeparator(char c) { return c == '/'; }

Target ResolveFile(const std::string& path) { return Resolve(path); }

Target ResolveFolder(const std::string& path) { return Resolve(path); }

bool MayWrite(const Target& file) { return MayWrite(file.path, W_OK); }

// The folder must let the user write it, and a sticky one (such as /tmp)
// lets only the owner of the file or of the folder replace what is in it.
bool MayReplace(const Target& file) {
  std::string dir = Split(file.path).dir;
  struct stat d {};
  if (!MayWrite(dir, W_OK | X_OK) || stat(dir.c_str(), &d) != 0) return false;
  uid_t me = geteuid();
  return (d.st_mode & S_ISVTX) == 0 || me == 0 || me == file.owner || me == d.st_uid;
}

bool MayFill(const std::string& folder) { return MayWrite(folder, W_OK | X_OK); }

unsigned NewMode(unsigned full) {
  mode_t mask = umask(0);
  umask(mask);
  return full & ~unsigned(mask);
}

bool IsEmpty(const std::string& folder, bool& empty) {
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return false;
  empty = true;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) empty = false;
  }
  closedir(d);
  return true;
}

std::FILE* StandardOutput() { return stdout; }

int OpenExisting(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC); }

int MakeTemporaryFile(const std::string& beside, std::string& name) {
  PathParts parts = Split(beside);
  name = parts.dir + "/." + parts.base + ".XXXXXX";
  return mkstemp(name.data());
}

std::string MakeTemporaryFolder(const std::string& beside) {
  PathParts parts = Split(beside);
  std::string name = parts.dir + "/." + parts.base + ".XXXXXX";
  return mkdtemp(name.data()) != nullptr ? name : std::string();
}

std::FILE* StreamOf(int fd) {
  std::FILE* f = fdopen(fd, "wb");
  if (f == nullptr) {
    int why = errno;
    ::close(fd);
    errno = why;
  }
  return f;
}

bool MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

void RemoveFolder(const std::string& path) { ::rmdir(path.c_str()); }

bool Empty(std::FILE* f) { return ftruncate(fileno(f), 0) == 0; }

long WriteSome(std::FILE* f, const uint8_t* data, size_t size) { return long(::write(fileno(f), data, size)); }

bool StartWriteBack([[maybe_unused]] std::FILE* f, [[maybe_unused]] size_t from, [[maybe_unused]] size_t size) {
#ifdef __linux__
  if (std::fflush(f) != 0) return false;
  (void)sync_file_range(fileno(f), off_t(from), off_t(size), SYNC_FILE_RANGE_WRITE);
#endif
  return true;
}

bool Sync(std::FILE* f) { return fsync(fileno(f)) == 0; }

bool SetOwnerAndMode(std::FILE* f, bool replaces, unsigned owner, unsigned group, unsigned mode) {
  // The owner first: changing it clears the set-user-ID bit.
  if (replaces) (void)!fchown(fileno(f), owner, group);
  return fchmod(fileno(f), mode) == 0;
}

std::string RenameOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? std::string() : Reason();
}

std::string PlaceFolder(const std::string& from, const std::string& to, unsigned mode) {
  // The mode last, as it may not let the folder be written.
  if (chmod(from.c_str(), mode) != 0 || std::rename(from.c_str(), to.c_str()) != 0) return Reason();
  return {};
}

}  // namespace output_system

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool WritesOver(const std::string& output, const std::string& input) {
  struct stat out {
  }, in{};
  if (stat(input.c_str(), &in) != 0) return false;
  if (output == "-") {
    if (fstat(STDOUT_FILENO, &out) != 0 || !S_ISREG(out.st_mode)) return false;
  } else if (stat(output.c_str(), &out) != 0) {
    return false;
  }
  return out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

}  // namespace yex
