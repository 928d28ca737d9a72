// The telnet protocol as a door speaks it on the caller's socket (RFC 854,
// with the option negotiation of RFC 1143): the caller's data taken out of
// the byte stream, commands answered or ignored and never seen as
// keystrokes, 0xFF doubled on the way out.
//
// The board has negotiated the session before it started the door; the
// door asks again for what it needs (it echoes nothing and wants no
// go-aheads: character at a time), from the start or once the caller is
// heard to speak telnet (heard()), answers what it is asked, and takes
// binary transmission either way when the caller offers it.
#ifndef YEX_FRONT_DOOR_DETAIL_TELNET_H
#define YEX_FRONT_DOOR_DETAIL_TELNET_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace yex::door {

namespace telnet {
inline constexpr uint8_t kSe = 240, kNop = 241, kDataMark = 242, kBreak = 243, kInterrupt = 244, kSb = 250, kWill = 251,
                         kWont = 252, kDo = 253, kDont = 254, kIac = 255;
inline constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;
}  // namespace telnet

// Appends `bytes` to `out` with every 0xFF doubled.
void AppendTelnetData(std::string_view bytes, std::string& out);

class TelnetReader {
 public:
  // What the door says when it starts: WILL ECHO, WILL SUPPRESS-GO-AHEAD,
  // as a board says it to put a client into character mode.
  std::string Greeting();

  // Bytes from the caller. Their data goes to `data`, a CR LF or CR NUL as
  // one CR, Interrupt Process and Break as Ctrl-C; the answers the
  // negotiation needs go to `reply`, at most kMaxReply bytes of them
  // waiting at a time.
  void Feed(const uint8_t* bytes, size_t size, std::string& data, std::string& reply);

  // The caller has sent a telnet command (IAC and anything but a second
  // IAC): it speaks telnet.
  bool heard() const { return heard_; }

  static constexpr size_t kMaxReply = 1024;

 private:
  enum class State : uint8_t { Data, Cr, Iac, Option, Sub, SubIac };
  // RFC 1143's states of one side of one option, without the queue bit.
  enum class Side : uint8_t { No, Yes, WantNo, WantYes };
  void Command(uint8_t verb, uint8_t option, std::string& reply);
  static void Send(uint8_t verb, uint8_t option, std::string& reply);

  State state_ = State::Data;
  uint8_t verb_ = 0;
  bool heard_ = false;
  Side us_[256] = {};   // options we perform
  Side him_[256] = {};  // options the caller performs
};

}  // namespace yex::door

#endif
