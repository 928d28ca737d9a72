#include "front/door/slots.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "render/present.h"

namespace yex::door {

namespace {

constexpr int kSourceWidth = 320;

Rgb EntryColour(const FrameView& frame, int index) {
  const uint8_t* c = frame.palette + 3 * index;
  return Rgb{Level8(c[0]), Level8(c[1]), Level8(c[2])};
}

bool Same(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

}  // namespace

void MajorityHalves(const FrameView& frame, std::array<uint8_t, kHalves>& majority) {
  uint8_t counts[256] = {};
  for (int hy = 0; hy < 2 * kRows; ++hy) {
    for (int hx = 0; hx < kColumns; ++hx) {
      const uint8_t* block = frame.pixels + hy * 4 * kSourceWidth + hx * 4;
      uint8_t seen[16];
      int distinct = 0;
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
          uint8_t v = block[y * kSourceWidth + x];
          if (counts[v]++ == 0) seen[distinct++] = v;
        }
      }
      uint8_t best = seen[0];
      for (int i = 0; i < distinct; ++i) {
        uint8_t v = seen[i];
        if (counts[v] > counts[best] || (counts[v] == counts[best] && v < best)) best = v;
      }
      for (int i = 0; i < distinct; ++i) counts[seen[i]] = 0;
      majority[size_t(hy * kColumns + hx)] = best;
    }
  }
}

SlotPalette::SlotPalette() {
  slotOf_.fill(-1);
  leaderOf_.fill(-1);
  colour_ = VgaTextColours();
}

void SlotPalette::Forget() { shown_.fill(std::nullopt); }

void SlotPalette::UseTextColours() {
  colour_ = VgaTextColours();
  leaderOf_.fill(-1);
  slotOf_.fill(-1);
}

bool SlotPalette::Assign(const FrameView& frame, const std::array<uint8_t, kHalves>& majority) {
  // How many half cells show each entry.
  std::array<int, 256> usage{};
  for (uint8_t v : majority) ++usage[v];
  std::vector<int> used;
  for (int i = 0; i < 256; ++i) {
    if (usage[size_t(i)] > 0) used.push_back(i);
  }
  // Entries are grouped only when they must be: entries of one colour now
  // may part in a fade (all are white at the start of one).
  std::array<int, 256> group{};  // each used entry's leader
  std::vector<int> leaders;
  if (used.size() <= 16) {
    for (int i : used) group[size_t(i)] = i;
    leaders = used;
  } else {
    for (int i : used) {
      int leader = -1;
      for (int l : leaders) {
        if (Same(EntryColour(frame, l), EntryColour(frame, i))) leader = l;
      }
      if (leader < 0) {
        leaders.push_back(i);
        leader = i;
      }
      group[size_t(i)] = leader;
      if (leaders.size() > 16) return false;
    }
  }

  // The colours that meet another in a cell need a background slot: a
  // greedy cover of the cells' pairs, keeping the entries that have one.
  std::array<std::array<int, 16>, 16> pairs{};
  std::array<int, 256> position{};
  for (size_t k = 0; k < leaders.size(); ++k) position[size_t(leaders[k])] = int(k);
  for (int cell = 0; cell < kCells; ++cell) {
    int row = cell / kColumns, column = cell % kColumns;
    int a = position[size_t(group[majority[size_t(2 * row * kColumns + column)]])];
    int b = position[size_t(group[majority[size_t((2 * row + 1) * kColumns + column)]])];
    if (a != b) ++pairs[size_t(std::min(a, b))][size_t(std::max(a, b))];
  }
  const size_t n = leaders.size();
  std::vector<bool> background(n, false);
  for (int pick = 0; pick < 8 && pick < int(n); ++pick) {
    int best = -1;
    long bestGain = -1;  // a score: the cells' pairs it covers, weighted
    for (size_t k = 0; k < n; ++k) {
      if (background[k]) continue;
      long gain = 0;
      for (size_t j = 0; j < n; ++j) {
        if (j != k && !background[j]) gain += pairs[std::min(k, j)][std::max(k, j)];
      }
      // Ties, and near ties, go to the entry that has a background slot
      // now, so that slots do not move from frame to frame.
      int slot = slotOf_[size_t(leaders[k])];
      long score = gain * 4 + (slot >= 0 && slot < 8 ? gain + 1 : 0);
      score = score * 8192 + usage[size_t(leaders[k])];  // then the entry more cells show
      if (score > bestGain) {
        bestGain = score;
        best = int(k);
      }
    }
    background[size_t(best)] = true;
  }

  // Slots: kept where an entry had one of the right kind, free ones taken
  // in order otherwise.
  std::array<int16_t, 16> leaderOf;
  leaderOf.fill(-1);
  std::vector<int> homeless;
  for (size_t k = 0; k < n; ++k) {
    int slot = slotOf_[size_t(leaders[k])];
    bool fits = slot >= 0 && leaderOf_[size_t(slot)] == leaders[k] && (slot < 8) == bool(background[k]);
    if (fits) {
      leaderOf[size_t(slot)] = int16_t(leaders[k]);
    } else {
      homeless.push_back(int(k));
    }
  }
  for (int k : homeless) {
    int from = background[size_t(k)] ? 0 : 8;
    int slot = -1;
    for (int s = from; s < 16 && slot < 0; ++s) {
      if (leaderOf[size_t(s)] < 0) slot = s;
    }
    for (int s = 0; s < 16 && slot < 0; ++s) {  // more bright ones than bright slots
      if (leaderOf[size_t(s)] < 0) slot = s;
    }
    leaderOf[size_t(slot)] = int16_t(leaders[size_t(k)]);
  }
  leaderOf_ = leaderOf;
  slotOf_.fill(-1);
  for (int s = 0; s < 16; ++s) {
    if (leaderOf_[size_t(s)] >= 0) slotOf_[size_t(leaderOf_[size_t(s)])] = int16_t(s);
  }
  for (int i : used) slotOf_[size_t(i)] = slotOf_[size_t(group[size_t(i)])];
  for (int s = 0; s < 16; ++s) {
    if (leaderOf_[size_t(s)] >= 0) {
      colour_[size_t(s)] = frame.blanked ? Rgb{0, 0, 0} : EntryColour(frame, leaderOf_[size_t(s)]);
    }
  }
  FindPartners(position, pairs, usage);
  return true;
}

// A bright slot's partner is the background slot whose colour meets it in
// the most cells (the next stripe of a gradient, the outline around it):
// what shows in its place where two bright colours meet. It is found from
// the pixels alone, so that a fade, which changes only colours, keeps it.
void SlotPalette::FindPartners(const std::array<int, 256>& position, const std::array<std::array<int, 16>, 16>& pairs,
                               const std::array<int, 256>& usage) {
  usage_.fill(0);
  partner_.fill(0);
  for (int s = 0; s < 16; ++s) {
    if (leaderOf_[size_t(s)] >= 0) usage_[size_t(s)] = usage[size_t(leaderOf_[size_t(s)])];
  }
  for (int s = 8; s < 16; ++s) {
    if (leaderOf_[size_t(s)] < 0) continue;
    int k = position[size_t(leaderOf_[size_t(s)])];
    long best = -1;
    for (int b = 0; b < 8; ++b) {
      if (leaderOf_[size_t(b)] < 0) continue;
      int j = position[size_t(leaderOf_[size_t(b)])];
      long score = long(pairs[size_t(std::min(j, k))][size_t(std::max(j, k))]) * 8192 + usage_[size_t(b)];
      if (score > best) {
        best = score;
        partner_[size_t(s)] = int8_t(b);
      }
    }
  }
}

void SlotPalette::Looks(const std::array<uint8_t, kHalves>& majority, std::array<Look, kCells>& looks) const {
  for (int cell = 0; cell < kCells; ++cell) {
    int row = cell / kColumns, column = cell % kColumns;
    uint32_t top = uint32_t(slotOf_[majority[size_t(2 * row * kColumns + column)]]);
    uint32_t bottom = uint32_t(slotOf_[majority[size_t((2 * row + 1) * kColumns + column)]]);
    if (top != bottom && !IsBackground(top) && !IsBackground(bottom)) {
      // Two bright colours: the one fewer cells show takes its partner.
      if (usage_[bottom] <= usage_[top]) {
        bottom = uint32_t(partner_[bottom]);
      } else {
        top = uint32_t(partner_[top]);
      }
    }
    looks[size_t(cell)] = Look{top, bottom, 0};
  }
}

void SlotPalette::AppendChanges(std::string& out) {
  for (int s = 0; s < 16; ++s) {
    const Rgb c = colour_[size_t(s)];
    if (shown_[size_t(s)] && Same(*shown_[size_t(s)], c)) continue;
    char buf[40];
    std::snprintf(buf, sizeof buf, "\x1b]4;%d;rgb:%02x/%02x/%02x\x1b\\", AnsiNumber(uint32_t(s)), c.r, c.g, c.b);
    out += buf;
    shown_[size_t(s)] = c;
  }
}

void SlotPalette::AppendRestore(std::string& out) { out += "\x1b]104\x1b\\"; }

}  // namespace yex::door
