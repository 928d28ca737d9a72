#include "files/output_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace yex {

static std::string Reason() { return std::strerror(errno); }

void FlushStandardOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    throw FileError("cannot write to standard output: " + Reason());
  }
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  if (path == "-") {
    toStdout_ = true;
    file_ = stdout;
    return;
  }
  // A device or a pipe is written as it is: renaming over it would replace
  // it with a file.
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw FileError("cannot write '" + path + "': it is a folder");
    if (!S_ISREG(st.st_mode)) {
      file_ = std::fopen(path.c_str(), "wb");
      if (file_ == nullptr) throw FileError("cannot write '" + path + "': " + Reason());
      direct_ = true;
      return;
    }
  }
  std::string dir = ".";
  std::string base = path;
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    base = path.substr(slash + 1);
  }
  if (base.empty()) throw FileError("cannot write '" + path + "': not a file name");
  temp_ = dir + "/." + base + ".XXXXXX";
  int fd = mkstemp(temp_.data());
  if (fd < 0) throw FileError("cannot write '" + path + "': " + Reason());
  // mkstemp makes the file private; the finished file gets the usual mode.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    ::close(fd);
    ::unlink(temp_.c_str());
    throw FileError("cannot write '" + path + "': " + Reason());
  }
}

OutputFile::~OutputFile() {
  if (toStdout_) {
    std::fflush(stdout);
    return;
  }
  if (file_ != nullptr) std::fclose(file_);
  if (!committed_ && !direct_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void OutputFile::Write(const void* data, size_t size) {
  if (std::fwrite(data, 1, size, file_) != size) {
    throw FileError(toStdout_ ? "cannot write to standard output: " + Reason() : "cannot write '" + path_ + "': " + Reason());
  }
}

void OutputFile::Commit() {
  if (toStdout_) {
    FlushStandardOutput();
    committed_ = true;
    return;
  }
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fflush(f) != 0 || (!direct_ && fsync(fileno(f)) != 0)) {
    std::string why = Reason();
    std::fclose(f);
    throw FileError("cannot write '" + path_ + "': " + why);
  }
  if (std::fclose(f) != 0) throw FileError("cannot write '" + path_ + "': " + Reason());
  if (direct_) {
    committed_ = true;
    return;
  }
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    throw FileError("cannot write '" + path_ + "': " + Reason());
  }
  committed_ = true;
}

}  // namespace yex
