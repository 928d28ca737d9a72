// Windows: the same promise as on POSIX systems. The temporary file is
// beside the target and MoveFileEx puts it in place (replacing a file that
// is there), written through to the disk first. Devices (NUL, CON) and
// standard output are written in place; standard output in binary mode, so
// that no byte 10 becomes 13 10. A file is never written in place for want
// of a temporary one: the folder's rights say whether one can be made, and
// the message names the folder when it cannot.
#include "files/output_file.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <direct.h>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <windows.h>

namespace yex {

namespace fs = std::filesystem;

namespace {

std::string Reason() { return std::strerror(errno); }

// What the system says about its last failure, in its own words.
std::string SystemReason(DWORD code) {
  char* text = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = n > 0 ? std::string(text, n) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
  return reason;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

struct PathParts {
  std::string dir, base;
};

PathParts Split(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) {
    // "C:name" is in C:'s current folder.
    if (path.size() >= 2 && path[1] == ':') return {path.substr(0, 2), path.substr(2)};
    return {".", path};
  }
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The names that are devices in every folder (NUL, CON, COM1, ...), with
// or without an extension, and anything under \\.\ .
bool IsDevice(const std::string& path) {
  if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == '.' && IsSeparator(path[3])) {
    return true;
  }
  std::string base = Split(path).base;
  base = base.substr(0, base.find('.'));
  for (char& c : base) c = char(std::toupper(static_cast<unsigned char>(c)));
  for (const char* device : {"NUL", "CON", "PRN", "AUX", "CONIN$", "CONOUT$"}) {
    if (base == device) return true;
  }
  return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '1' &&
         base[3] <= '9';
}

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

std::string RandomSuffix() {
  static std::mt19937 random{std::random_device{}()};
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s(6, ' ');
  for (char& c : s) c = kLetters[random() % (sizeof kLetters - 1)];
  return s;
}

// The name of a temporary file or folder beside `target`, made by `make`
// (false when the name is taken).
template <class Make>
std::string MakeBeside(const std::string& target, Make make) {
  PathParts parts = Split(target);
  std::string prefix = (parts.dir == "." ? std::string() : parts.dir) + "." + parts.base + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + RandomSuffix();
    if (make(name)) return name;
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace

void FlushStandardOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    throw FileError("cannot write to standard output: " + Reason());
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

// Standard output is not compared: Windows gives a handle no file name.
bool WritesOver(const std::string& output, const std::string& input) { return output != "-" && SameFile(output, input); }

OutputFile::OutputFile(const std::string& path) : path_(path) {
  if (path == "-") {
    toStdout_ = true;
    _setmode(_fileno(stdout), _O_BINARY);
    file_ = stdout;
    return;
  }
  if (IsDevice(path)) {
    OpenInPlace();
    return;
  }
  DWORD attributes = Attributes(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw FileError("cannot write '" + path + "': it is a folder");
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      errno = EACCES;
      Fail();
    }
    replaces_ = true;
  }
  OpenTemporary(path);
}

void OutputFile::OpenInPlace() {
  file_ = std::fopen(path_.c_str(), "wb");
  if (file_ == nullptr) Fail();
  direct_ = true;
}

void OutputFile::OpenTemporary(const std::string& target) {
  if (Split(target).base.empty()) throw FileError("cannot write '" + path_ + "': not a file name");
  target_ = target;
  int fd = -1;
  temp_ = MakeBeside(target, [&fd](const std::string& name) {
    fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    return fd >= 0;
  });
  if (temp_.empty()) {
    throw FileError("cannot write '" + path_ + "': cannot make a file in '" + Split(target).dir + "': " + Reason());
  }
  file_ = _fdopen(fd, "wb");
  if (file_ == nullptr) {
    int why = errno;
    _close(fd);
    _unlink(temp_.c_str());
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
  if (!committed_ && !temp_.empty()) _unlink(temp_.c_str());
  if (!committed_ && direct_ && touched_) NoteCutShort("'" + path_ + "'");
}

std::FILE* OutputFile::stream() {
  Touch();
  return file_;
}

void OutputFile::Touch() { touched_ = true; }

void OutputFile::Fail() const {
  if (toStdout_) throw FileError("cannot write to standard output: " + Reason());
  throw FileError("cannot write '" + path_ + "': " + Reason());
}

void OutputFile::Write(const void* data, size_t size) {
  Touch();
  if (std::fwrite(data, 1, size, file_) != size) Fail();
}

void OutputFile::Commit() {
  if (toStdout_) {
    FlushStandardOutput();
    committed_ = true;
    return;
  }
  std::FILE* f = file_;
  file_ = nullptr;
  int why = 0;
  if (std::fflush(f) != 0 || (!direct_ && _commit(_fileno(f)) != 0)) why = errno;
  if (std::fclose(f) != 0 && why == 0) why = errno;
  if (why != 0) {
    errno = why;
    Fail();
  }
  if (direct_) {
    committed_ = true;
    return;
  }
  if (!MoveFileExA(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    throw FileError("cannot write '" + path_ + "': " + SystemReason(GetLastError()));
  }
  committed_ = true;
}

OutputFolder::OutputFolder(const std::string& path) : path_(path) {
  while (path_.size() > 1 && IsSeparator(path_.back())) path_.pop_back();
  std::error_code error;
  fs::file_status status = fs::status(path_, error);
  target_ = path_;
  auto makeFolder = [](const std::string& name) { return _mkdir(name.c_str()) == 0; };
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) throw UnsuitableTarget("cannot write into '" + path + "': it is not a folder");
    if (!fs::is_empty(path_, error)) throw UnsuitableTarget("cannot write into '" + path + "': the folder is not empty");
    // Filled where it is, from a hidden folder inside it, as on POSIX
    // systems: the folder stays the one it was, with its rights.
    inPlace_ = true;
    temp_ = MakeBeside(path_ + "/yexintro", makeFolder);
    if (temp_.empty()) Fail();
    return;
  }
  temp_ = MakeBeside(path_, makeFolder);
  if (temp_.empty()) {
    throw FileError("cannot write into '" + path + "': cannot make a folder in '" + Split(path_).dir + "': " + Reason());
  }
}

OutputFolder::~OutputFolder() {
  if (committed_ || temp_.empty()) return;
  for (const std::string& f : files_) _unlink((temp_ + "/" + f).c_str());
  for (auto f = folders_.rbegin(); f != folders_.rend(); ++f) _rmdir((temp_ + "/" + *f).c_str());
  _rmdir(temp_.c_str());
}

void OutputFolder::MakeFolder(const std::string& name) {
  if (_mkdir((temp_ + "/" + name).c_str()) != 0) Fail();
  folders_.push_back(name);
}

void OutputFolder::Commit() {
  if (inPlace_) {
    MoveIntoTarget();
    return;
  }
  // A new folder: no rename here replaces one that appeared since.
  if (!MoveFileExA(temp_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH)) {
    throw FileError("cannot write into '" + path_ + "': " + SystemReason(GetLastError()));
  }
  committed_ = true;
}

}  // namespace yex
