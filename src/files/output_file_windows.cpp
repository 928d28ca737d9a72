// Windows: the same promise as on POSIX systems. The temporary file is
// beside the target and MoveFileEx puts it in place (replacing a file that
// is there), written through to the disk first. Devices (NUL, CON) and
// standard output are written in place; standard output in binary mode, so
// that no byte 10 becomes 13 10. A file is never written in place for want
// of a temporary one: the folder's rights say whether one can be made, and
// the message names the folder when it cannot.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <direct.h>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <windows.h>

#include "files/detail/output_file_system.h"
#include "files/output_file.h"

namespace yex {

namespace fs = std::filesystem;

namespace output_system {

namespace {

// What the system says about its last failure, in its own words.
std::string SystemReason(DWORD code) {
  // The allocate flag makes the call store the address of its own buffer in `text`, hence the cast
  // of a pointer to that pointer. The string copies the words before LocalFree releases them.
  // Where the system has no text for the code, n is 0 and the number is given instead: 5 becomes
  // "error 5".
  char* text = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = n > 0 ? std::string(text, n) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
  return reason;
}

// The names that are devices in every folder (NUL, CON, COM1, ...), with
// or without an extension, and anything under \\.\ .
bool IsDevice(const std::string& path) {
  if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == '.' && IsSeparator(path[3])) {
    return true;
  }
  // Only the last part of the path counts, up to its first dot and in upper case: "logs\nul.txt"
  // is compared as "NUL" and is a device. "com1.log" is one too, while "COM0" and "COM10" fail the
  // tests of digit and length.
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
  // The "." that Split supplies is dropped, so "a.bin" leads to a name such as ".a.bin.x7k2pq".
  // Staying in the target's folder lets the later rename work without copying between volumes.
  std::string prefix = (parts.dir == "." ? std::string() : parts.dir) + "." + parts.base + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + RandomSuffix();
    if (make(name)) return name;
    // `make` must leave its reason in errno. Only a taken name is worth another try; any other
    // failure would repeat. The empty result then means failure, with errno still set for the
    // caller's Fail.
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace

// The folder keeps its separator, so that a name can be appended to it as it is: "out\a.bin" gives
// "out\" and "a.bin". A bare "a.bin" gets the folder ".", and a path that ends in a separator gets
// an empty base, which OpenTemporary refuses.
PathParts Split(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) {
    // "C:name" is in C:'s current folder.
    if (path.size() >= 2 && path[1] == ':') return {path.substr(0, 2), path.substr(2)};
    return {".", path};
  }
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

Target ResolveFile(const std::string& path) {
  Target t;
  t.path = path;
  if (IsDevice(path)) {
    t.inPlace = true;
    return t;
  }
  DWORD attributes = Attributes(path);
  t.exists = attributes != INVALID_FILE_ATTRIBUTES;
  t.folder = t.exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (t.exists) t.mode = attributes;
  return t;
}

Target ResolveFolder(const std::string& path) {
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  Target t;
  t.path = path;
  t.exists = fs::exists(status);
  t.folder = fs::is_directory(status);
  return t;
}

bool MayWrite(const Target& file) {
  if ((file.mode & FILE_ATTRIBUTE_READONLY) == 0) return true;
  errno = EACCES;
  return false;
}

// The folder's rights say whether a temporary file can be made there.
bool MayReplace(const Target&) { return true; }

bool MayFill(const std::string&) { return true; }

unsigned NewMode(unsigned full) { return full; }

// A folder that cannot be read counts as one that is not empty.
bool IsEmpty(const std::string& folder, bool& empty) {
  std::error_code error;
  empty = fs::is_empty(folder, error);
  return true;
}

std::FILE* StandardOutput() {
  _setmode(_fileno(stdout), _O_BINARY);
  return stdout;
}

int OpenExisting(const std::string& path) { return _open(path.c_str(), _O_WRONLY | _O_BINARY); }

int MakeTemporaryFile(const std::string& beside, std::string& name) {
  int fd = -1;
  name = MakeBeside(beside, [&fd](const std::string& candidate) {
    fd = _open(candidate.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    return fd >= 0;
  });
  return name.empty() ? -1 : fd;
}

std::string MakeTemporaryFolder(const std::string& beside) {
  return MakeBeside(beside, [](const std::string& name) { return _mkdir(name.c_str()) == 0; });
}

std::FILE* StreamOf(int fd) {
  std::FILE* f = _fdopen(fd, "wb");
  if (f == nullptr) {
    int why = errno;
    _close(fd);
    errno = why;
  }
  return f;
}

bool MakeFolder(const std::string& path) { return _mkdir(path.c_str()) == 0; }

void RemoveFile(const std::string& path) { _unlink(path.c_str()); }

void RemoveFolder(const std::string& path) { _rmdir(path.c_str()); }

bool Empty(std::FILE* f) { return _chsize(_fileno(f), 0) == 0; }

long WriteSome(std::FILE* f, const uint8_t* data, size_t size) {
  return _write(_fileno(f), data, unsigned(std::min<size_t>(size, 1 << 30)));
}

bool StartWriteBack(std::FILE*, size_t, size_t) { return true; }

bool Sync(std::FILE* f) { return _commit(_fileno(f)) == 0; }

bool SetOwnerAndMode(std::FILE*, bool, unsigned, unsigned, unsigned) { return true; }

std::string RenameOver(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
  return SystemReason(GetLastError());
}

// A new folder: no rename here replaces one that appeared since.
std::string PlaceFolder(const std::string& from, const std::string& to, unsigned) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
  return SystemReason(GetLastError());
}

}  // namespace output_system

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

// Standard output is not compared: Windows gives a handle no file name.
bool WritesOver(const std::string& output, const std::string& input) {
  return output != "-" && SameFile(output, input);
}

}  // namespace yex
