#include "files/output_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yex {

namespace {

std::string Reason() { return std::strerror(errno); }

struct PathParts {
  std::string dir, base;
};

PathParts Split(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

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

// What writing `path` reaches: symbolic links followed to the file they
// name (which need not exist yet), unless the way leads through a system
// folder, where the system follows it on opening.
struct Target {
  std::string path;
  bool exists = false;
  bool inSystem = false;
  struct stat st {};
};

Target Resolve(const std::string& path) {
  Target t;
  t.path = path;
  for (int hops = 0;; ++hops) {
    if (InSystemFolder(t.path)) {
      t.inSystem = true;
      t.exists = stat(path.c_str(), &t.st) == 0;
      return t;
    }
    if (lstat(t.path.c_str(), &t.st) != 0) {
      if (errno != ENOENT) throw FileError("cannot write '" + path + "': " + Reason());
      return t;
    }
    if (!S_ISLNK(t.st.st_mode)) {
      t.exists = true;
      return t;
    }
    char link[PATH_MAX];
    ssize_t n = -1;
    if (hops == 40) {
      errno = ELOOP;  // as opening it would say
    } else {
      n = readlink(t.path.c_str(), link, sizeof link - 1);
    }
    if (n < 0) throw FileError("cannot write '" + path + "': " + Reason());
    link[n] = 0;
    t.path = link[0] == '/' ? std::string(link) : Split(t.path).dir + "/" + link;
  }
}

// Whether the user may write `path` as it is, by its mode, its owner and the
// file system, as opening it for writing would be allowed.
bool MayWrite(const std::string& path, int how) { return faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS) == 0; }

// Whether a file may be made in the folder of `t` and renamed over it: the
// folder must let the user write it, and a sticky one (such as /tmp) lets
// only the owner of the file or of the folder replace what is in it.
bool MayReplace(const Target& t) {
  std::string dir = Split(t.path).dir;
  struct stat d {};
  if (!MayWrite(dir, W_OK | X_OK) || stat(dir.c_str(), &d) != 0) return false;
  uid_t me = geteuid();
  return (d.st_mode & S_ISVTX) == 0 || me == 0 || me == t.st.st_uid || me == d.st_uid;
}

mode_t Umask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

void FlushStandardOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    throw FileError("cannot write to standard output: " + Reason());
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool WritesOver(const std::string& output, const std::string& input) {
  struct stat out {}, in {};
  if (stat(input.c_str(), &in) != 0) return false;
  if (output == "-") {
    if (fstat(STDOUT_FILENO, &out) != 0 || !S_ISREG(out.st_mode)) return false;
  } else if (stat(output.c_str(), &out) != 0) {
    return false;
  }
  return out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  if (path == "-") {
    toStdout_ = true;
    file_ = stdout;
    return;
  }
  Target t = Resolve(path);
  if (t.exists && S_ISDIR(t.st.st_mode)) throw FileError("cannot write '" + path + "': it is a folder");
  // A device or a pipe is written as it is: renaming over it would replace
  // it with a file.
  if (t.inSystem || (t.exists && !S_ISREG(t.st.st_mode))) {
    OpenInPlace();
    return;
  }
  if (t.exists) {
    if (!MayWrite(t.path, W_OK)) Fail();
    replaces_ = true;
    owner_ = t.st.st_uid;
    group_ = t.st.st_gid;
    mode_ = t.st.st_mode & 07777;
    // A file the user may write where they may not replace it: written
    // where it is, as any program that opens it for writing would.
    if (!MayReplace(t)) {
      OpenExistingInPlace(t.path);
      return;
    }
  } else {
    mode_ = 0666 & ~Umask();
  }
  OpenTemporary(t.path);
}

void OutputFile::OpenInPlace() {
  file_ = std::fopen(path_.c_str(), "wb");
  if (file_ == nullptr) Fail();
  direct_ = true;
}

// Opened without truncating it: what is there is kept until the first byte
// is written, so that a run refused before it has output leaves it as it was.
void OutputFile::OpenExistingInPlace(const std::string& target) {
  int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) Fail();
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    int why = errno;
    ::close(fd);
    errno = why;
    Fail();
  }
  direct_ = true;
  truncateFirst_ = true;
}

void OutputFile::OpenTemporary(const std::string& target) {
  PathParts parts = Split(target);
  if (parts.base.empty()) throw FileError("cannot write '" + path_ + "': not a file name");
  target_ = target;
  temp_ = parts.dir + "/." + parts.base + ".XXXXXX";
  int fd = mkstemp(temp_.data());
  if (fd < 0) {
    // The file is made in its folder: that is what could not be written.
    temp_.clear();
    throw FileError("cannot write '" + path_ + "': cannot make a file in '" + parts.dir + "': " + Reason());
  }
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    int why = errno;
    ::close(fd);
    ::unlink(temp_.c_str());
    temp_.clear();
    errno = why;
    Fail();
  }
}

OutputFile::~OutputFile() {
  if (toStdout_) {
    std::fflush(stdout);
    if (!committed_ && touched_) NoteCutShort("standard output");
    return;
  }
  if (file_ != nullptr) std::fclose(file_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
  if (!committed_ && direct_ && touched_) NoteCutShort("'" + path_ + "'");
}

void OutputFile::Fail() const {
  if (toStdout_) throw FileError("cannot write to standard output: " + Reason());
  std::string cut = truncateFirst_ && touched_ ? " (it was written in place, and is cut short)" : "";
  throw FileError("cannot write '" + path_ + "': " + Reason() + cut);
}

std::FILE* OutputFile::stream() {
  Touch();
  return file_;
}

void OutputFile::Touch() {
  if (touched_) return;
  touched_ = true;
  if (truncateFirst_ && ftruncate(fileno(file_), 0) != 0) Fail();
}

void OutputFile::Write(const void* data, size_t size) {
  Touch();
  if (size < kDirectBytes) {
    if (std::fwrite(data, 1, size, file_) != size) Fail();
  } else {
    if (std::fflush(file_) != 0) Fail();
    WriteAll(static_cast<const uint8_t*>(data), size);
  }
  written_ += size;
  if (!direct_ && !toStdout_ && written_ - startedOut_ >= kWriteBackBytes) StartWriteBack();
}

// A blocking write that a signal cuts short has written part of its bytes;
// one taken up again waits on, signal or no. Hence the owner's say first.
void OutputFile::WriteAll(const uint8_t* p, size_t size) {
  int fd = fileno(file_);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) Fail();
    p += n;
    size -= size_t(n);
    if (size > 0 && onShortWrite_) onShortWrite_();
  }
}

// The file goes to the disk as it is written, not all at once at Commit:
// the sync there then waits for little more than the last stretch.
void OutputFile::StartWriteBack() {
#ifdef __linux__
  if (std::fflush(file_) != 0) Fail();
  (void)sync_file_range(fileno(file_), off_t(startedOut_), off_t(written_ - startedOut_), SYNC_FILE_RANGE_WRITE);
#endif
  startedOut_ = written_;
}

void OutputFile::Commit() {
  if (toStdout_) {
    FlushStandardOutput();
    committed_ = true;
    return;
  }
  Touch();  // an output of no bytes is empty
  std::FILE* f = file_;
  file_ = nullptr;
  int fd = fileno(f);
  int why = 0;
  if (std::fflush(f) != 0 || ((!direct_ || truncateFirst_) && fsync(fd) != 0)) why = errno;
  if (why == 0 && !direct_) {
    // The owner first: changing it clears the set-user-ID bit.
    if (replaces_) (void)!fchown(fd, owner_, group_);
    if (fchmod(fd, mode_) != 0) why = errno;
  }
  if (std::fclose(f) != 0 && why == 0) why = errno;
  if (why != 0) {
    errno = why;
    Fail();
  }
  if (!direct_ && std::rename(temp_.c_str(), target_.c_str()) != 0) Fail();
  committed_ = true;
}

OutputFolder::OutputFolder(const std::string& path) : path_(path) {
  while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
  Target t = Resolve(path_);
  PathParts parts = Split(t.path);
  target_ = t.path;
  if (t.exists) {
    if (!S_ISDIR(t.st.st_mode)) throw UnsuitableTarget("cannot write into '" + path + "': it is not a folder");
    DIR* d = opendir(t.path.c_str());
    if (d == nullptr) Fail();
    bool empty = true;
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) empty = false;
    }
    closedir(d);
    if (!empty) throw UnsuitableTarget("cannot write into '" + path + "': the folder is not empty");
    if (!MayWrite(t.path, W_OK | X_OK)) Fail();
    // An empty folder that is there is filled where it is, from a hidden
    // folder inside it: it keeps its owner and its mode, and stays the
    // folder it was (the one a shell stands in, a mount point).
    inPlace_ = true;
    temp_ = t.path + "/.yexintro.XXXXXX";
  } else {
    mode_ = 0777 & ~Umask();
    temp_ = parts.dir + "/." + parts.base + ".XXXXXX";
  }
  if (mkdtemp(temp_.data()) == nullptr) {
    temp_.clear();
    if (inPlace_) Fail();
    throw FileError("cannot write into '" + path + "': cannot make a folder in '" + parts.dir + "': " + Reason());
  }
}

OutputFolder::~OutputFolder() {
  if (committed_ || temp_.empty()) return;
  for (const std::string& f : files_) ::unlink((temp_ + "/" + f).c_str());
  for (auto f = folders_.rbegin(); f != folders_.rend(); ++f) ::rmdir((temp_ + "/" + *f).c_str());
  ::rmdir(temp_.c_str());
}

void OutputFolder::MakeFolder(const std::string& name) {
  if (::mkdir((temp_ + "/" + name).c_str(), 0777) != 0) Fail();
  folders_.push_back(name);
}

void OutputFolder::Commit() {
  if (inPlace_) {
    MoveIntoTarget();
    return;
  }
  // The mode last, as it may not let the folder be written.
  if (chmod(temp_.c_str(), mode_) != 0 || std::rename(temp_.c_str(), target_.c_str()) != 0) Fail();
  committed_ = true;
}

}  // namespace yex
