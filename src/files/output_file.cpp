// What OutputFile does the same way on every system; the system's calls are
// in output_file_posix.cpp and output_file_windows.cpp.
#include "files/output_file.h"

#include <cerrno>
#include <cstring>

#include "files/detail/output_file_system.h"

namespace yex {

namespace sys = output_system;

namespace {

std::string Reason() { return std::strerror(errno); }

}  // namespace

void FlushStandardOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    throw FileError("cannot write to standard output: " + Reason());
  }
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  if (path == "-") {
    toStdout_ = true;
    file_ = sys::StandardOutput();
    return;
  }
  sys::Target t = sys::ResolveFile(path);
  if (t.exists && t.folder) throw FileError("cannot write '" + path + "': it is a folder");
  // A device or a pipe is written as it is: renaming over it would replace
  // it with a file.
  if (t.inPlace) {
    OpenInPlace();
    return;
  }
  if (t.exists) {
    if (!sys::MayWrite(t)) Fail();
    replaces_ = true;
    owner_ = t.owner;
    group_ = t.group;
    mode_ = t.mode;
    // A file the user may write where they may not replace it: written
    // where it is, as any program that opens it for writing would.
    if (!sys::MayReplace(t)) {
      OpenExistingInPlace(t.path);
      return;
    }
  } else {
    mode_ = sys::NewMode(0666);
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
  int fd = sys::OpenExisting(target);
  if (fd < 0) Fail();
  file_ = sys::StreamOf(fd);
  if (file_ == nullptr) Fail();
  direct_ = true;
  truncateFirst_ = true;
}

void OutputFile::OpenTemporary(const std::string& target) {
  sys::PathParts parts = sys::Split(target);
  if (parts.base.empty()) throw FileError("cannot write '" + path_ + "': not a file name");
  target_ = target;
  int fd = sys::MakeTemporaryFile(target, temp_);
  if (fd < 0) {
    // The file is made in its folder: that is what could not be written.
    temp_.clear();
    throw FileError("cannot write '" + path_ + "': cannot make a file in '" + parts.dir + "': " + Reason());
  }
  file_ = sys::StreamOf(fd);
  if (file_ == nullptr) {
    int why = errno;
    sys::RemoveFile(temp_);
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
  if (!committed_ && !temp_.empty()) sys::RemoveFile(temp_);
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
  if (truncateFirst_ && !sys::Empty(file_)) Fail();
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
  while (size > 0) {
    long n = sys::WriteSome(file_, p, size);
    if (n < 0) Fail();
    p += n;
    size -= size_t(n);
    if (size > 0 && onShortWrite_) onShortWrite_();
  }
}

// The file goes to the disk as it is written, not all at once at Commit:
// the sync there then waits for little more than the last stretch.
void OutputFile::StartWriteBack() {
  if (!sys::StartWriteBack(file_, startedOut_, written_ - startedOut_)) Fail();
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
  int why = 0;
  if (std::fflush(f) != 0 || ((!direct_ || truncateFirst_) && !sys::Sync(f))) why = errno;
  if (why == 0 && !direct_ && !sys::SetOwnerAndMode(f, replaces_, owner_, group_, mode_)) why = errno;
  if (std::fclose(f) != 0 && why == 0) why = errno;
  if (why != 0) {
    errno = why;
    Fail();
  }
  if (!direct_) {
    std::string failure = sys::RenameOver(temp_, target_);
    if (!failure.empty()) throw FileError("cannot write '" + path_ + "': " + failure);
  }
  committed_ = true;
}

}  // namespace yex
