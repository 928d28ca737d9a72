#include "front/door/detail/slots.h"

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

// The frame's entries in use, grouped only when they must be: entries of
// one colour now may part in a fade (all are white at the start of one).
// False when even the groups do not fit in 16 slots.
bool SlotPalette::Group(const FrameView& frame, const std::array<uint8_t, kHalves>& majority, Groups& g) {
  for (uint8_t v : majority) ++g.usage[v];
  std::vector<int> used;
  for (int i = 0; i < 256; ++i) {
    if (g.usage[size_t(i)] > 0) used.push_back(i);
  }
  for (int i : used) {
    int leader = i;
    if (used.size() > 16) {
      for (int l : g.leaders) {
        if (Same(EntryColour(frame, l), EntryColour(frame, i))) leader = l;
      }
    }
    if (leader == i) {
      g.position[size_t(i)] = int(g.leaders.size());
      g.leaders.push_back(i);
      if (g.leaders.size() > 16) return false;
    }
    g.leaderOf[size_t(i)] = leader;
  }
  // How often two groups meet in a cell, one above the other.
  for (int cell = 0; cell < kCells; ++cell) {
    int row = cell / kColumns, column = cell % kColumns;
    int a = g.position[size_t(g.leaderOf[majority[size_t(2 * row * kColumns + column)]])];
    int b = g.position[size_t(g.leaderOf[majority[size_t((2 * row + 1) * kColumns + column)]])];
    if (a != b) ++g.pairs[size_t(std::min(a, b))][size_t(std::max(a, b))];
  }
  return true;
}

// The groups that meet another in a cell need a background slot: a greedy
// cover of the cells' pairs, eight groups at most. Near ties go to a group
// that has a background slot now, so that slots do not move from frame to
// frame, then to the group more cells show.
std::vector<bool> SlotPalette::PickBackgrounds(const Groups& g) const {
  const size_t n = g.leaders.size();
  std::vector<bool> background(n, false);
  for (size_t pick = 0; pick < 8 && pick < n; ++pick) {
    size_t best = 0;
    long bestScore = -1;
    for (size_t k = 0; k < n; ++k) {
      if (background[k]) continue;
      long covered = 0;
      for (size_t j = 0; j < n; ++j) {
        if (j != k && !background[j]) covered += g.pairs[std::min(k, j)][std::max(k, j)];
      }
      int slot = slotOf_[size_t(g.leaders[k])];
      long score = covered * 4 + (slot >= 0 && slot < 8 ? covered + 1 : 0);
      score = score * 8192 + g.usage[size_t(g.leaders[k])];
      if (score > bestScore) {
        bestScore = score;
        best = k;
      }
    }
    background[best] = true;
  }
  return background;
}

// Each group's slot: kept where its leader had one of the right kind, the
// first free one of that kind otherwise (or of any kind, when there are
// more bright groups than bright slots).
void SlotPalette::PlaceSlots(const Groups& g, const std::vector<bool>& background) {
  std::array<int16_t, 16> leaderOf;
  leaderOf.fill(-1);
  std::vector<size_t> homeless;
  for (size_t k = 0; k < g.leaders.size(); ++k) {
    int slot = slotOf_[size_t(g.leaders[k])];
    if (slot >= 0 && leaderOf_[size_t(slot)] == g.leaders[k] && (slot < 8) == background[k]) {
      leaderOf[size_t(slot)] = int16_t(g.leaders[k]);
    } else {
      homeless.push_back(k);
    }
  }
  for (size_t k : homeless) {
    int slot = -1;
    for (int s = background[k] ? 0 : 8; s < 16 && slot < 0; ++s) {
      if (leaderOf[size_t(s)] < 0) slot = s;
    }
    for (int s = 0; s < 16 && slot < 0; ++s) {
      if (leaderOf[size_t(s)] < 0) slot = s;
    }
    leaderOf[size_t(slot)] = int16_t(g.leaders[k]);
  }
  leaderOf_ = leaderOf;
  slotOf_.fill(-1);
  for (int i = 0; i < 256; ++i) {
    if (g.usage[size_t(i)] == 0) continue;
    int leader = g.leaderOf[size_t(i)];
    for (int s = 0; s < 16; ++s) {
      if (leaderOf_[size_t(s)] == leader) slotOf_[size_t(i)] = int16_t(s);
    }
  }
}

bool SlotPalette::Assign(const FrameView& frame, const std::array<uint8_t, kHalves>& majority) {
  Groups groups;
  if (!Group(frame, majority, groups)) return false;
  PlaceSlots(groups, PickBackgrounds(groups));
  for (int s = 0; s < 16; ++s) {
    if (leaderOf_[size_t(s)] >= 0) {
      colour_[size_t(s)] = frame.blanked ? Rgb{0, 0, 0} : EntryColour(frame, leaderOf_[size_t(s)]);
    }
  }
  FindPartners(groups);
  return true;
}

// A bright slot's partner is the background slot whose colour meets it in
// the most cells (the next stripe of a gradient, the outline around it):
// what shows in its place where two bright colours meet. It is found from
// the pixels alone, so that a fade, which changes only colours, keeps it.
void SlotPalette::FindPartners(const Groups& g) {
  usage_.fill(0);
  partner_.fill(0);
  for (int s = 0; s < 16; ++s) {
    if (leaderOf_[size_t(s)] >= 0) usage_[size_t(s)] = g.usage[size_t(leaderOf_[size_t(s)])];
  }
  for (int s = 8; s < 16; ++s) {
    if (leaderOf_[size_t(s)] < 0) continue;
    int k = g.position[size_t(leaderOf_[size_t(s)])];
    long best = -1;
    for (int b = 0; b < 8; ++b) {
      if (leaderOf_[size_t(b)] < 0) continue;
      int j = g.position[size_t(leaderOf_[size_t(b)])];
      long score = long(g.pairs[size_t(std::min(j, k))][size_t(std::max(j, k))]) * 8192 + usage_[size_t(b)];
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

bool SlotPalette::AppendChanges(std::string& out, size_t budget) {
  const size_t start = out.size();
  for (int n = 0; n < 16; ++n) {
    const int s = (resume_ + n) % 16;
    const Rgb c = colour_[size_t(s)];
    if (shown_[size_t(s)] && Same(*shown_[size_t(s)], c)) continue;
    if (out.size() - start >= budget) {
      resume_ = s;
      return false;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "\x1b]4;%d;rgb:%02x/%02x/%02x\x1b\\", AnsiNumber(uint32_t(s)), c.r, c.g, c.b);
    out += buf;
    shown_[size_t(s)] = c;
  }
  resume_ = 0;
  return true;
}

void SlotPalette::AppendRestore(std::string& out) { out += "\x1b]104\x1b\\"; }

}  // namespace yex::door
