/*
 * Turns a path into a checked DropFile. ReadDropFile has FindDropFile settle which file is meant,
 * reads a bounded amount of it and passes the text to ParseDoor32, which cuts it into lines and
 * converts them by position. The lines are views into that text, so it must stay alive until the
 * fields are copied into the result's own strings. Unusable input ends in a DropFileError, and
 * ReadDropFile puts the file's name before the parser's message.
 */
#include "front/door/detail/dropfile.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <vector>

namespace yex::door {

namespace {

// A drop file is a few hundred bytes; anything much larger is not one.
constexpr size_t kMaxBytes = 64 * 1024;
// A file descriptor on Linux; a handle's value, a multiple of 4 below
// 2^24, on Windows.
#if defined(_WIN32)
constexpr long kMaxHandle = 1L << 24;
#else
// Also keeps a checked handle well within an int, which ParseDoor32 narrows it to.
constexpr long kMaxHandle = 1'000'000;
#endif

// A newline ends a line and does not begin another: "0\n-1\n" gives two lines, and empty text
// gives none. Blank lines are kept, since a field is known by its position alone.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Needed to end the loop: npos + 1 wraps to 0, so the remove_prefix below would take nothing
    // off an unterminated last line.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A line as the message quotes it: at most 40 bytes, the unprintable ones
// as \xNN, so that the message stays one line of text.
std::string Quoted(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The limit counts bytes of input; each escaped one takes four characters in the message.
  for (char c : s.substr(0, 40)) {
    const uint8_t b = uint8_t(c);
    if (b < 0x20 || b >= 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// The whole trimmed line must be a number: " 38400 " gives 38400, while "38400 bps", an empty line
// or a value too big for a long throws.
long Number(std::string_view line, int lineNumber, const char* what) {
  std::string_view s = Trim(line);
  long value = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || error != std::errc() || end != s.data() + s.size()) {
    throw DropFileError("line " + std::to_string(lineNumber) + " (" + what + ") is not a number: '" + Quoted(s) + "'");
  }
  return value;
}

bool NamesUtf8(std::string_view s) {
  std::string lower;
  for (char c : s) lower += char(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("utf8") != std::string::npos || lower.find("utf-8") != std::string::npos;
}

// `isDirectory` is written only when the path exists, so a caller must initialise it before
// relying on it after a failure.
bool Exists(const std::string& path, bool* isDirectory = nullptr) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  if (isDirectory != nullptr) *isDirectory = S_ISDIR(st.st_mode);
  return true;
}

}  // namespace

DropFile ParseDoor32(std::string_view text) {
  std::vector<std::string_view> lines = Lines(text);
  if (lines.size() < 3) throw DropFileError("it has " + std::to_string(lines.size()) + " lines, and needs at least 3");
  DropFile d;
  long link = Number(lines[0], 1, "connection type");
  if (link < 0 || link > 2) {
    throw DropFileError("line 1 (connection type) is " + std::to_string(link) + "; it must be 0, 1 or 2");
  }
  // The range check above makes this cast sound: 0, 1 and 2 are the values Link names.
  d.link = Link(link);
  long handle = Number(lines[1], 2, "handle");
  // A local door's handle must still be a number, but its range does not matter: RunDoor uses
  // standard input and output there.
  if (d.link != Link::Local && (handle < -1 || handle > kMaxHandle)) {
    throw DropFileError("line 2 (handle) is " + std::to_string(handle) + ", which is no file descriptor");
  }
  d.handle = int(handle);
  long baud = Number(lines[2], 3, "baud rate");
  if (baud < 0) throw DropFileError("line 3 (baud rate) is negative");
  d.baud = baud;
  auto line = [&](size_t i) { return i < lines.size() ? std::string(Trim(lines[i])) : std::string(); };
  d.board = line(3);
  d.userName = line(5).empty() ? line(6) : line(5);
  // The optional lines are read when they make sense and skipped when not.
  if (lines.size() > 8) {
    std::string_view minutes = Trim(lines[8]);
    long value = 0;
    auto [end, error] = std::from_chars(minutes.data(), minutes.data() + minutes.size(), value);
    // Unlike Number, a bad value here is no error: "45 min" leaves minutesLeft at -1.
    if (error == std::errc() && end == minutes.data() + minutes.size()) d.minutesLeft = int(value);
  }
  d.emulation = line(9);
  d.utf8 = NamesUtf8(d.emulation);
  return d;
}

std::string FindDropFile(const std::string& path) {
  bool isDirectory = false;
  if (Exists(path, &isDirectory) && !isDirectory) return path;
  if (isDirectory) {
    std::string dir = path.empty() || path.back() == '/' ? path : path + "/";
    for (const char* name : {"door32.sys", "DOOR32.SYS"}) {
      // A directory that happens to bear the name is passed over.
      if (Exists(dir + name, &isDirectory) && !isDirectory) return dir + name;
    }
    throw DropFileError("there is no door32.sys in the directory " + path);
  }
  // The same name in the other case: DOOR32.SYS for door32.sys and back.
  size_t slash = path.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  // Only the part after the last slash changes: for node1/Door32.sys, node1/door32.sys is tried
  // first, then node1/DOOR32.SYS. A spelling equal to `path` is skipped, having been looked for
  // already.
  for (bool upper : {false, true}) {
    std::string other = path;
    for (size_t i = start; i < other.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(other[i]);
      other[i] = char(upper ? std::toupper(c) : std::tolower(c));
    }
    if (other != path && Exists(other, &isDirectory) && !isDirectory) return other;
  }
  throw DropFileError("cannot read the drop file " + path + ": " + std::strerror(ENOENT));
}

DropFile ReadDropFile(const std::string& path) {
  std::string found = FindDropFile(path);
  std::ifstream in(found, std::ios::binary);
  if (!in) throw DropFileError("cannot read the drop file " + found + ": " + std::strerror(errno));
  // One byte over the limit tells a file of exactly 65536 bytes, which is accepted, from a longer
  // one, without reading the rest of it.
  std::string text(kMaxBytes + 1, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  // A file shorter than the buffer sets eofbit and failbit, so only badbit means a failed read
  // here.
  if (in.bad()) throw DropFileError("cannot read the drop file " + found + ": " + std::strerror(errno));
  text.resize(size_t(in.gcount()));
  if (text.size() > kMaxBytes) throw DropFileError("the drop file " + found + " is too large to be one");
  try {
    return ParseDoor32(text);
  } catch (const DropFileError& e) {
    throw DropFileError("the drop file " + found + " cannot be used: " + e.what());
  }
}

}  // namespace yex::door
