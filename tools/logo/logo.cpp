#include "logo.h"

#include <cmath>
#include <vector>

namespace yex {

namespace {

// The palette, as 3-bit red, green, blue levels. 0 is the background and 1
// the drawing's own black; 2 and 4 are kept but not drawn with.
constexpr int kLevels[16][3] = {
    {0, 0, 0}, {0, 0, 0}, {7, 7, 5}, {2, 2, 2}, {7, 7, 3}, {3, 3, 3}, {7, 0, 0}, {4, 0, 0},
    {5, 5, 5}, {7, 6, 0}, {6, 5, 0}, {5, 4, 0}, {4, 3, 0}, {4, 4, 4}, {6, 6, 6}, {7, 7, 7},
};

constexpr uint8_t kInk = 1;  // outlines and shadows
constexpr int W = 256;
constexpr int H = 212;

struct Pt {
  double x, y;
};
using Contour = std::vector<Pt>;

// How a shape is lit and filled. Facets take one of six shades by how
// squarely they face the light, brightest first; the face takes bands by
// height, each band (start as a fraction of the shape's height, colour).
struct Style {
  int bevel;
  uint8_t facet[6];
  std::vector<std::pair<double, uint8_t>> bands;
};

struct Shape {
  std::vector<Contour> contours;  // even-odd: holes are contours inside
  const Style* style;
  double top, height;  // for the face bands
  int shadow;          // depth of the drop shadow, down and to the right
};

bool InsideContours(const std::vector<Contour>& cs, double x, double y) {
  bool in = false;
  for (const Contour& c : cs) {
    size_t n = c.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const Pt& a = c[i];
      const Pt& b = c[j];
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
  }
  return in;
}

struct Facet {
  Contour quad;
  uint8_t colour;
};

// Offsets every edge toward the material by the bevel and joins the offset
// lines with mitres; between each edge and its offset lies its facet.
void CutBevel(const Shape& s, std::vector<Contour>* face, std::vector<Facet>* facets) {
  const double b = s.style->bevel;
  const double lx = -2.0 / std::sqrt(13.0), ly = -3.0 / std::sqrt(13.0);  // toward the light
  for (const Contour& c : s.contours) {
    size_t n = c.size();
    std::vector<Pt> dir(n), inward(n);
    for (size_t i = 0; i < n; ++i) {
      const Pt& p = c[i];
      const Pt& q = c[(i + 1) % n];
      double dx = q.x - p.x, dy = q.y - p.y, len = std::hypot(dx, dy);
      dir[i] = {dx / len, dy / len};
      Pt left{dir[i].y, -dir[i].x};
      Pt mid{(p.x + q.x) / 2 + left.x * 0.01, (p.y + q.y) / 2 + left.y * 0.01};
      inward[i] = InsideContours(s.contours, mid.x, mid.y) ? left : Pt{-left.x, -left.y};
    }
    Contour inset(n);
    for (size_t i = 0; i < n; ++i) {
      size_t h = (i + n - 1) % n;
      Pt a{c[i].x + inward[h].x * b, c[i].y + inward[h].y * b};
      Pt bb{c[i].x + inward[i].x * b, c[i].y + inward[i].y * b};
      double cross = dir[h].x * dir[i].y - dir[h].y * dir[i].x;
      if (std::fabs(cross) < 1e-9) {
        inset[i] = bb;
      } else {
        double t = ((bb.x - a.x) * dir[i].y - (bb.y - a.y) * dir[i].x) / cross;
        inset[i] = {a.x + dir[h].x * t, a.y + dir[h].y * t};
      }
    }
    for (size_t i = 0; i < n; ++i) {
      size_t j = (i + 1) % n;
      double light = -inward[i].x * lx + -inward[i].y * ly;
      int shade = light > 0.8 ? 0 : light > 0.4 ? 1 : light > 0 ? 2 : light > -0.4 ? 3 : light > -0.7 ? 4 : 5;
      facets->push_back({{c[i], c[j], inset[j], inset[i]}, s.style->facet[shade]});
    }
    face->push_back(inset);
  }
}

struct Canvas {
  std::vector<uint8_t> colour = std::vector<uint8_t>(size_t(W) * H, 0);
  std::vector<uint8_t> solid = std::vector<uint8_t>(size_t(W) * H, 0);
};

// Sample points sit a hair off the pixel centres, so that 45-degree edges
// through a centre fall the same way every time.
constexpr double kSx = 0.5 + 1.0 / 1024, kSy = 0.5 + 1.0 / 512;

void Paint(Canvas& cv, const Shape& s) {
  std::vector<Contour> face;
  std::vector<Facet> facets;
  CutBevel(s, &face, &facets);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      double px = x + kSx, py = y + kSy;
      if (!InsideContours(s.contours, px, py)) continue;
      uint8_t c = 0;
      if (InsideContours(face, px, py)) {
        double f = (py - s.top) / s.height;
        for (const auto& band : s.style->bands) {
          if (f >= band.first) c = band.second;
        }
      } else {
        for (const Facet& fa : facets) {
          if (InsideContours({fa.quad}, px, py)) {
            c = fa.colour;
            break;
          }
        }
        if (c == 0) c = facets.front().colour;
      }
      cv.colour[size_t(y) * W + size_t(x)] = c;
      cv.solid[size_t(y) * W + size_t(x)] = 1;
    }
  }
}

// A 1-pixel outline all round and a solid shadow below and to the right.
void Ink(Canvas& cv, const Shape& s) {
  std::vector<uint8_t> mine(size_t(W) * H, 0);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (InsideContours(s.contours, x + kSx, y + kSy)) mine[size_t(y) * W + size_t(x)] = 1;
    }
  }
  auto at = [&](int x, int y) { return x >= 0 && x < W && y >= 0 && y < H && mine[size_t(y) * W + size_t(x)]; };
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      bool ink = false;
      for (int dy = -1; dy <= 1 && !ink; ++dy) {
        for (int dx = -1; dx <= 1 && !ink; ++dx) ink = at(x + dx, y + dy);
      }
      for (int t = 1; t <= s.shadow && !ink; ++t) {
        ink = at(x - t, y - t) || at(x - t + 1, y - t) || at(x - t, y - t + 1);
      }
      if (ink) cv.colour[size_t(y) * W + size_t(x)] = kInk;
    }
  }
}

// Where two facets meet in a sharp corner, the tip of one can come down to a
// single pixel among others; it takes the colour most of its neighbours have.
void Tidy(Canvas& cv) {
  std::vector<uint8_t> out = cv.colour;
  for (int y = 1; y + 1 < H; ++y) {
    for (int x = 1; x + 1 < W; ++x) {
      size_t i = size_t(y) * W + size_t(x);
      if (!cv.solid[i]) continue;
      const size_t n[4] = {i - 1, i + 1, i - W, i + W};
      int votes[16] = {0};
      bool alone = true;
      for (size_t j : n) {
        if (cv.colour[j] == cv.colour[i]) alone = false;
        if (cv.solid[j]) ++votes[cv.colour[j]];
      }
      if (!alone) continue;
      int best = 0;
      for (int c = 1; c < 16; ++c) {
        if (votes[c] > votes[best]) best = c;
      }
      if (votes[best] >= 2) out[i] = uint8_t(best);
    }
  }
  cv.colour = out;
}

// A four-pointed star: white centre and inner arms, fading to grey.
void Glint(Canvas& cv, int cx, int cy) {
  static const uint8_t arm[4] = {15, 15, 14, 8};
  for (int d = 0; d < 4; ++d) {
    for (int k = 0; k < 4; ++k) {
      int x = cx + (d == 0 ? k : d == 1 ? -k : 0);
      int y = cy + (d == 2 ? k : d == 3 ? -k : 0);
      if (x >= 0 && x < W && y >= 0 && y < H) cv.colour[size_t(y) * W + size_t(x)] = arm[k];
    }
  }
}

Contour Move(Contour c, double dx, double dy) {
  for (Pt& p : c) p = {p.x + dx, p.y + dy};
  return c;
}

// Letters, each in its own box from (0, 0); the big ones are 100 high, with
// diagonals of two rows a column, the small ones 40 high with 45-degree
// chamfers.
const Contour kY = {{0, 0}, {25, 0}, {40, 30}, {55, 0}, {80, 0}, {54, 52}, {54, 100}, {26, 100}, {26, 52}};
const Contour kE = {{0, 0},   {66, 0},  {66, 24}, {26, 24}, {26, 38},  {56, 38},
                    {56, 62}, {26, 62}, {26, 76}, {66, 76}, {66, 100}, {0, 100}};
const Contour kX = {{0, 0},    {27, 0},   {42, 30}, {57, 0},   {84, 0},  {59, 50},
                    {84, 100}, {57, 100}, {42, 70}, {27, 100}, {0, 100}, {25, 50}};

const Contour kBOuter = {{0, 0}, {24, 0}, {30, 6}, {30, 15}, {26, 20}, {30, 25}, {30, 34}, {24, 40}, {0, 40}};
const Contour kBHole1 = {{9, 8}, {21, 8}, {21, 16}, {9, 16}};
const Contour kBHole2 = {{9, 24}, {21, 24}, {21, 32}, {9, 32}};
const Contour kS = {{6, 0},   {30, 0}, {30, 9}, {10, 9},  {10, 15}, {24, 15}, {30, 21}, {30, 34},
                    {24, 40}, {0, 40}, {0, 31}, {20, 31}, {20, 25}, {6, 25},  {0, 19},  {0, 6}};
const Contour kHashOuter = {{6, 0},   {14, 0},  {14, 8},  {22, 8},  {22, 0},  {30, 0},  {30, 8},
                            {36, 8},  {36, 16}, {30, 16}, {30, 24}, {36, 24}, {36, 32}, {30, 32},
                            {30, 40}, {22, 40}, {22, 32}, {14, 32}, {14, 40}, {6, 40},  {6, 32},
                            {0, 32},  {0, 24},  {6, 24},  {6, 16},  {0, 16},  {0, 8},   {6, 8}};
const Contour kHashHole = {{14, 16}, {22, 16}, {22, 24}, {14, 24}};
const Contour kOne = {{5, 0},  {15, 0}, {15, 31}, {20, 31}, {20, 40}, {0, 40},
                      {0, 31}, {5, 31}, {5, 12},  {0, 12},  {0, 5}};

}  // namespace

IndexedImage DrawLogo() {
  // Gold: white top bevels, a sky that brightens toward a white horizon and
  // ground that brightens again below it, the bands narrowing toward the
  // horizon as reflections do.
  static const Style gold{
      4,
      {15, 9, 10, 11, 12, 12},
      {{0.0, 11}, {0.17, 10}, {0.28, 9}, {0.35, 15}, {0.49, 12}, {0.55, 11}, {0.65, 10}, {0.79, 9}}};
  static const Style silver{2,
                            {15, 14, 8, 13, 5, 3},
                            {{0.0, 13}, {0.15, 8}, {0.28, 14}, {0.4, 15}, {0.5, 5}, {0.64, 13}, {0.82, 8}}};
  // Red enamel in a silver rim.
  static const Style red{2, {15, 14, 8, 13, 5, 3}, {{0.0, 6}, {0.55, 7}}};
  static const Style bar{1, {15, 14, 8, 13, 5, 3}, {{0.0, 14}, {0.5, 8}}};

  const double bigTop = 10, smallTop = 128;
  std::vector<Shape> shapes;
  auto big = [&](const Contour& c, double x) { shapes.push_back({{Move(c, x, bigTop)}, &gold, bigTop, 100, 5}); };
  big(kY, 4);
  big(kE, 90);
  big(kX, 162);

  double x = 42;
  auto small = [&](std::vector<Contour> cs, double w, const Style* st) {
    for (Contour& c : cs) c = Move(c, x, smallTop);
    shapes.push_back({cs, st, smallTop, 40, 3});
    x += w + 5;
  };
  small({kBOuter, kBHole1, kBHole2}, 30, &silver);
  small({kBOuter, kBHole1, kBHole2}, 30, &silver);
  small({kS}, 30, &silver);
  x += 10;
  small({kHashOuter, kHashHole}, 36, &red);
  small({kOne}, 20, &red);
  double barTop = smallTop + 18;
  shapes.push_back({{{{-4, barTop}, {36, barTop}, {36, barTop + 5}, {-4, barTop + 5}}}, &bar, barTop, 5, 2});
  shapes.push_back({{{{x + 2, barTop}, {260, barTop}, {260, barTop + 5}, {x + 2, barTop + 5}}}, &bar, barTop, 5, 2});

  Canvas cv;
  for (const Shape& s : shapes) Ink(cv, s);
  for (const Shape& s : shapes) Paint(cv, s);
  Tidy(cv);
  // Glints on the corners that catch the light most.
  Glint(cv, 5, int(bigTop) + 1);
  Glint(cv, 245, int(bigTop) + 1);
  Glint(cv, int(x) - 11, int(smallTop) + 1);

  IndexedImage image;
  image.width = W;
  image.height = H;
  image.pixels = cv.colour;
  for (const auto& l : kLevels) {
    image.palette.push_back({ComponentFromLevel3(l[0]), ComponentFromLevel3(l[1]), ComponentFromLevel3(l[2])});
  }
  return image;
}

}  // namespace yex
