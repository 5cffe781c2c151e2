// Draws the program's artwork: the face picture, the program icon and the
// icons desktops show for the Linux program.
//
//   make_artwork [face.bmp] [eyes.ico] [icon folder]
//
// Defaults: assets/face.bmp, assets/eyes.ico and assets/linux/icons, which
// gets the face at 16, 32, 48, 64, 128 and 256 pixels square as NNxNN.png.
// The output is the same on every run. Build: g++ -std=c++20 -O2 -Wall -Wextra -Werror
// make_artwork.cpp
//
// The face picture is a 173 x 250, 24-bit bitmap. Pure black is the key
// colour: every pixel that is not pure black belongs to the face, and the
// window is cut to exactly those pixels. The silhouette is given row by row
// (one run of face pixels per row), then the inside is painted layer by
// layer. Before anything is written the tool checks the finished picture's
// drawing rules and exits with status 1 if one is broken.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Figures of the face picture.

constexpr int kWidth = 173;
constexpr int kHeight = 250;
constexpr int kFacePixels = 29334;
constexpr int kNearBlackPixels = 117;
constexpr int kMaxNearBlackLevel = 8;

// Bounding box of the face, inclusive.
constexpr int kFaceLeft = 3, kFaceRight = 170, kFaceTop = 2, kFaceBottom = 247;

// Row 113 has a two pixel notch in the right-hand outline, where the top of
// the right ear stands off the head.
constexpr int kNotchRow = 113;
constexpr int kNotchLeft = 160, kNotchRight = 162;  // [left, right)
constexpr int kNotchRowRight = 168;                 // where row 113 ends

struct Point {
  double x, y;
};
constexpr Point kEyes[2] = {{59, 133}, {116, 132}};
constexpr int kEyeClearRadius = 7;  // this disc around each eye must be face

// Horizontal centre of the face: midway between the eyes.
constexpr double kCx = 87.5;

// ---------------------------------------------------------------------------
// Small maths helpers.

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Buffer offsets from ints that are never negative (pixel coordinates inside
// the picture); a negative one is a fault in this tool, so it stops.
std::size_t toIndex(int i) {
  if (i < 0) {
    std::fprintf(stderr, "make_artwork: negative index %d\n", i);
    std::abort();
  }
  return static_cast<std::size_t>(i);
}

// The offset of pixel (x, y) in a row-major buffer `width` pixels wide.
std::size_t pixelIndex(int x, int y, int width = kWidth) {
  return toIndex(y) * toIndex(width) + toIndex(x);
}

double smoothstep(double e0, double e1, double v) {
  const double t = clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

struct Rgb {
  double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Three-stop ramp: t = 0 -> lo, 0.5 -> mid, 1 -> hi.
Rgb ramp(Rgb lo, Rgb mid, Rgb hi, double t) {
  t = clamp01(t);
  return t < 0.5 ? mix(lo, mid, t * 2) : mix(mid, hi, (t - 0.5) * 2);
}

// Approximate signed distance to an axis-aligned ellipse (negative inside).
double ellipseDistance(double x, double y, Point c, double a, double b) {
  const double u = (x - c.x) / a, v = (y - c.y) / b;
  const double k = std::sqrt(u * u + v * v);
  if (k < 1e-9) return -std::min(a, b);
  const double grad = std::sqrt(u * u / (a * a) + v * v / (b * b)) / k;
  return (k - 1) / grad;
}

// Share of a pixel covered by a shape, from its signed distance.
double coverage(double distance) { return clamp01(0.5 - distance); }

// Opacity of a stroke of the given width centred on a curve.
double stroke(double distance, double width) {
  return clamp01(width / 2 + 0.5 - std::abs(distance));
}

// Light falls from the upper left, in front of the face.
struct Vec3 {
  double x, y, z;
};

const Vec3 kLight = [] {
  const Vec3 v{-0.45, -0.55, 0.70};
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return Vec3{v.x / n, v.y / n, v.z / n};
}();

// Diffuse light on an ellipsoid bulging out of the picture, in [0, 1].
double ellipsoidLight(double x, double y, Point c, double a, double b) {
  const double nx = (x - c.x) / a, ny = (y - c.y) / b;
  const double nz = std::sqrt(std::max(0.02, 1 - nx * nx - ny * ny));
  const double n = std::sqrt(nx * nx + ny * ny + nz * nz);
  const double d = (nx * kLight.x + ny * kLight.y + nz * kLight.z) / n;
  return clamp01(d);
}

// ---------------------------------------------------------------------------
// Silhouette.

struct Span {
  int left = 0, right = 0;  // [left, right); empty when equal
};

// The top of the head is a superellipse from row kDomeTop down to its
// widest row.
constexpr double kDomeTop = 9.5, kDomeFullness = 2.4;

// A curl of hair standing up from the top of the head, leaning right.
constexpr double kTuftBase = 22, kTuftTip = 1.5;

double tuftCentre(double y) {
  const double s = (kTuftBase - y) / (kTuftBase - kTuftTip);
  return kCx + 2 + 17 * std::pow(std::max(0.0, s), 1.7);
}

// Half-width of the curl on row y, negative off it.
double tuftHalfWidth(double y) {
  const double s = (kTuftBase - y) / (kTuftBase - kTuftTip);
  if (s < 0 || s > 1) return -1;
  return 11 * std::pow(1 - s, 0.6) + 0.9;
}

// Half-width of the head (hair included, ears not) on row y, or a negative
// value above and below it. The top is a full dome; the jaw is a curve whose
// fullness `jaw` is tuned so that the face has exactly the required size.
double headHalfWidth(double y, double jaw) {
  constexpr double kWidest = 125, kHalf = 72;
  if (y <= kWidest) {
    const double t = (kWidest - y) / (kWidest - kDomeTop);
    return t < 1 ? kHalf * std::pow(1 - std::pow(t, kDomeFullness), 1 / kDomeFullness) : -1;
  }
  const double t = (y - kWidest) / (248 - kWidest);
  if (t >= 1) return -1;
  return kHalf * std::pow(1 - std::pow(t, jaw), 1 / jaw);
}

// Pixels within hw of the centre c, as a run.
Span centredSpan(double c, double hw) {
  if (hw < 0) return {};
  const int left = static_cast<int>(std::ceil(c - hw));
  const int right = static_cast<int>(std::floor(c + hw)) + 1;
  return left < right ? Span{left, right} : Span{};
}

Span headSpan(int y, double jaw) {
  Span head = centredSpan(kCx, headHalfWidth(y, jaw));
  const Span tuft = centredSpan(tuftCentre(y), tuftHalfWidth(y));
  if (tuft.left == tuft.right) return head;
  if (head.left == head.right) return tuft;
  return {std::min(head.left, tuft.left), std::max(head.right, tuft.right)};
}

// Pixel range [lo, hi] of a filled ellipse on row y.
bool ellipseRow(Point c, double a, double b, int y, double& lo, double& hi) {
  const double v = (y - c.y) / b;
  if (v * v > 1) return false;
  const double hw = a * std::sqrt(1 - v * v);
  lo = c.x - hw;
  hi = c.x + hw;
  return true;
}

// Each ear is a round lobe on top of an oval, both reaching out from under
// the side of the head.
struct Ear {
  Point lobe;
  double lobeRadius;
  Point body;
  double bodyA, bodyB;
};
constexpr Ear kLeftEar{{9.5, 118.4}, 6.0, {16.0, 140.0}, 13.2, 26.0};
constexpr Ear kRightEar{{164.5, 118.4}, 6.0, {158.5, 140.0}, 12.0, 26.0};

// Outer extent of an ear on row y: the leftmost pixel for the left ear, the
// rightmost for the right one.
bool earExtent(const Ear& ear, bool leftSide, int y, int& edge) {
  bool any = false;
  double best = 0;
  for (int part = 0; part < 2; ++part) {
    double lo = 0, hi = 0;
    const bool hit = part == 0 ? ellipseRow(ear.lobe, ear.lobeRadius, ear.lobeRadius, y, lo, hi)
                               : ellipseRow(ear.body, ear.bodyA, ear.bodyB, y, lo, hi);
    if (!hit) continue;
    const double v = leftSide ? lo : hi;
    if (!any || (leftSide ? v < best : v > best)) best = v;
    any = true;
  }
  if (!any) return false;
  edge = leftSide ? static_cast<int>(std::ceil(best)) : static_cast<int>(std::floor(best));
  return true;
}

using Outline = std::array<Span, kHeight>;

Outline makeOutline(double jaw) {
  Outline rows{};
  for (int y = 0; y < kHeight; ++y) {
    Span s = headSpan(y, jaw);
    if (s.left == s.right) continue;
    int edge = 0;
    if (earExtent(kLeftEar, true, y, edge)) s.left = std::min(s.left, edge);
    if (earExtent(kRightEar, false, y, edge)) s.right = std::max(s.right, edge + 1);
    rows[toIndex(y)] = s;
  }
  return rows;
}

int outlineArea(const Outline& rows) {
  int area = 0;
  for (const Span& s : rows) area += s.right - s.left;
  return area - (kNotchRight - kNotchLeft);
}

// ---------------------------------------------------------------------------
// Failure reporting.

int g_failures = 0;

void require(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "make_artwork: %s\n", what.c_str());
    ++g_failures;
  }
}

// ---------------------------------------------------------------------------
// The face picture.

struct Bgr {
  std::uint8_t b, g, r;
};

class Picture {
 public:
  Picture() : px_(kWidth * kHeight, Bgr{0, 0, 0}) {}
  Bgr& at(int x, int y) { return px_[pixelIndex(x, y)]; }
  const Bgr& at(int x, int y) const { return px_[pixelIndex(x, y)]; }
  bool face(int x, int y) const {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return false;
    const Bgr& p = at(x, y);
    return p.r != 0 || p.g != 0 || p.b != 0;
  }

 private:
  std::vector<Bgr> px_;
};

bool isNearBlack(const Bgr& p) {
  return p.r == p.g && p.g == p.b && p.r >= 1 && p.r <= kMaxNearBlackLevel;
}

// Mask of face pixels, 1 = face.
using Mask = std::vector<std::uint8_t>;

Mask rasterise(const Outline& rows) {
  Mask m(kWidth * kHeight, 0);
  for (int y = 0; y < kHeight; ++y) {
    const Span& row = rows[toIndex(y)];
    for (int x = row.left; x < row.right; ++x) m[pixelIndex(x, y)] = 1;
  }
  for (int x = kNotchLeft; x < kNotchRight; ++x) m[pixelIndex(x, kNotchRow)] = 0;
  return m;
}

// Distance from each face pixel to the nearest background pixel.
std::vector<double> edgeDistance(const Mask& m) {
  std::vector<std::pair<int, int>> rim;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (m[pixelIndex(x, y)]) continue;
      bool touches = false;
      for (int dy = -1; dy <= 1 && !touches; ++dy)
        for (int dx = -1; dx <= 1 && !touches; ++dx) {
          const int nx = x + dx, ny = y + dy;
          touches = nx >= 0 && ny >= 0 && nx < kWidth && ny < kHeight && m[pixelIndex(nx, ny)];
        }
      if (touches) rim.emplace_back(x, y);
    }
  std::vector<double> dist(kWidth * kHeight, 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (!m[pixelIndex(x, y)]) continue;
      int best = 1 << 30;
      for (auto [bx, by] : rim) best = std::min(best, (bx - x) * (bx - x) + (by - y) * (by - y));
      dist[pixelIndex(x, y)] = std::sqrt(static_cast<double>(best));
    }
  return dist;
}

// Palette of the face.
constexpr Rgb kSkinShadow{204, 132, 104};
constexpr Rgb kSkinMid{244, 186, 150};
constexpr Rgb kSkinLight{255, 226, 198};
constexpr Rgb kHairDark{70, 34, 18};
constexpr Rgb kHairMid{126, 64, 30};
constexpr Rgb kHairLight{188, 110, 52};
constexpr Rgb kHairShine{236, 176, 110};
constexpr Rgb kInk{52, 28, 20};  // outlines: a very dark brown, never black
constexpr Rgb kBrow{84, 44, 22};
constexpr Rgb kEyeWhite{255, 255, 252};
constexpr Rgb kEyeShade{214, 222, 236};
constexpr Rgb kIrisOuter{36, 84, 150};
constexpr Rgb kIrisInner{92, 158, 214};
constexpr Rgb kPupil{20, 12, 8};
constexpr Rgb kBlush{255, 128, 128};
constexpr Rgb kMouthDeep{110, 26, 38};
constexpr Rgb kMouthTop{150, 44, 54};
constexpr Rgb kTongue{236, 104, 112};
constexpr Rgb kTeeth{255, 252, 246};
constexpr Rgb kLip{120, 44, 40};

// The fringe is a row of rounded locks; kLockWidth apart, starting at
// kLockStart. Their tips sweep a little to the right.
constexpr double kLockWidth = 23, kLockStart = 8;
constexpr Point kCrown{94, 14};  // where the locks of hair come together

// Position within a lock of the fringe, 0..1 between two clefts.
double lockPhase(double x) {
  const double u = (x - kLockStart) / kLockWidth;
  return u - std::floor(u);
}

// Where the hair ends, as a function of x: the fringe comes down to the
// forehead in rounded locks and the hair reaches further down at the sides.
double hairline(double x) {
  const double dx = std::abs(x - kCx) / 72;
  const double f = lockPhase(x);
  const double lock = std::pow(std::sin(std::pow(f, 0.85) * 3.14159265358979), 0.6);
  const double depth = 13 * (1 - 0.6 * smoothstep(0.55, 1.0, dx));
  return 78 + 42 * std::pow(dx, 3.0) + depth * lock;
}

// Signed distance to the hairline, negative in the hair. Measured to the
// nearest point of the curve, so that it stays right in the clefts between
// the locks, where the curve is steep.
double hairDistance(double x, double y) {
  const double vertical = y - hairline(x);
  if (std::abs(vertical) > 25) return vertical;
  double best = std::abs(vertical);
  for (double u = x - 12; u <= x + 12; u += 0.125)
    best = std::min(best, std::hypot(u - x, hairline(u) - y));
  return vertical < 0 ? -best : best;
}

struct Layers {
  Rgb c;
  void over(Rgb top, double alpha) { c = mix(c, top, clamp01(alpha)); }
};

Rgb skinAt(double x, double y, double edge) {
  const double light = ellipsoidLight(x, y, {kCx, 140}, 84, 128);
  Rgb c = ramp(kSkinShadow, kSkinMid, kSkinLight, smoothstep(0.15, 1.0, light));
  // Soft shade towards the outline, as the face turns away.
  c = mix(c, kSkinShadow, 0.45 * (1 - smoothstep(1, 14, edge)));
  return c;
}

Rgb hairAt(double x, double y) {
  const double light = ellipsoidLight(x, y, {kCx, 104}, 80, 104);
  Rgb c = ramp(kHairDark, kHairMid, kHairLight, smoothstep(0.05, 1.0, light));
  // Follow the locks of the fringe back up to the crown: each lock is
  // rounded, lighter along its middle and darker in the clefts between.
  const double down = std::max(1.0, y - kCrown.y);
  const double fringeY = 86;
  const double xAtFringe = kCrown.x + (x - kCrown.x) * (fringeY - kCrown.y) / down;
  const double f = lockPhase(xAtFringe);
  const double r = std::hypot(x - kCrown.x, y - kCrown.y);
  // Fade the locks out near the crown and where they would run sideways.
  const double fromCrown =
      smoothstep(16, 55, r) * smoothstep(0.35, 0.75, (y - kCrown.y) / std::max(r, 1.0));
  const double cleft = 1 - smoothstep(0.0, 0.16, std::min(f, 1 - f));
  c = mix(c, kHairDark, 0.55 * cleft * fromCrown);
  c = mix(c, kHairLight, 0.18 * std::sin(f * 3.14159265358979) * fromCrown);
  // A glossy band across the crown, broken into one streak per lock.
  const double ang = std::atan2(y - kCrown.y, x - kCrown.x);
  const double bandR = std::hypot(x - kCx, y - 118);
  const double band = 1 - smoothstep(2.0, 6.0, std::abs(bandR - 86 - 2.5 * std::sin(ang * 9)));
  const double side = 1 - smoothstep(0.5, 0.9, std::abs(x - kCx) / 72);
  const double streak = smoothstep(0.2, 0.45, f) * (1 - smoothstep(0.6, 0.85, f));
  c = mix(c, kHairShine, 0.8 * band * side * streak);
  return c;
}

Rgb paintPixel(int ix, int iy, double edge, double headHw) {
  const double x = ix, y = iy;
  const bool inEar = iy > kNotchRow - 5 && std::abs(x - kCx) > headHw + 0.5;
  Layers L{skinAt(x, y, edge)};

  // Ears: a darker hollow inside each, and a line where the ear meets the
  // head.
  if (inEar) {
    const bool left = x < kCx;
    const Ear& ear = left ? kLeftEar : kRightEar;
    const double light = ellipsoidLight(x, y, ear.body, ear.bodyA + 3, ear.bodyB + 4);
    L.c = ramp(kSkinShadow, kSkinMid, kSkinLight, 0.1 + 0.8 * light);
    L.c = mix(L.c, kSkinShadow, 0.35 * (1 - smoothstep(1, 5, edge)));
    const Point hollow = left ? Point{10.5, 139} : Point{163.5, 139};
    const double d = ellipseDistance(x, y, hollow, 3.6, 15);
    L.over(mix(kSkinShadow, Rgb{206, 112, 100}, 0.6), 0.8 * coverage(d));
    L.over(kSkinLight, 0.3 * stroke(d - 1.6, 1.6));
    L.over(kInk, 0.7 * stroke(d, 1.1) *
                     (left ? smoothstep(-2, 1, hollow.x - x) : smoothstep(-2, 1, x - hollow.x)));
  }
  {
    if (iy >= 114 && iy <= 150 && headHw > 0) {
      const double d = std::abs(x - kCx) - headHw;
      L.over(kInk, 0.7 * stroke(d + 0.5, 1.2) * (1 - smoothstep(138, 150, y)));
    }
  }

  // Cheeks.
  for (const Point cheek : {Point{41, 166}, Point{134, 165}}) {
    const double u = (x - cheek.x) / 12, v = (y - cheek.y) / 8;
    L.over(kBlush, 0.42 * std::exp(-(u * u + v * v)));
  }

  // Nose: a small round nub with a soft shadow below it.
  {
    const Point nose{kCx, 161};
    L.over(kSkinShadow,
           0.55 * coverage(ellipseDistance(x, y, {nose.x + 2, nose.y + 4}, 9.5, 5.5) + 1.5) *
               (1 - coverage(ellipseDistance(x, y, nose, 8, 6.8))));
    const double cov = coverage(ellipseDistance(x, y, nose, 8, 6.8));
    const double light = ellipsoidLight(x, y, nose, 9, 7.5);
    L.over(ramp(Rgb{214, 136, 110}, Rgb{246, 182, 150}, Rgb{255, 222, 200}, light), cov);
    L.over(Rgb{255, 244, 232},
           0.85 * coverage(ellipseDistance(x, y, {nose.x - 3, nose.y - 2.5}, 2.2, 1.6)));
    L.over(Rgb{150, 80, 62},
           0.5 * stroke(ellipseDistance(x, y, {nose.x + 0.5, nose.y + 0.5}, 8, 6.6), 1.0) *
               smoothstep(nose.y + 1, nose.y + 5, y));
  }

  // Mouth: an open smile with a row of teeth and a tongue.
  {
    const double half = 27, s = (x - kCx) / half;
    if (std::abs(s) < 1.15) {
      const double q = std::max(0.0, 1 - s * s);
      const double top = 186 + 5 * q;
      const double bottom = 186 + 22 * std::pow(q, 0.8);
      const double dTop = top - y, dBottom = y - bottom;
      const double inside = std::max(dTop, dBottom);
      const double slope = std::max(1.0, 22 * 1.6 * std::abs(s) / half);
      const double d = std::max(inside / slope, std::abs(s) * half - half);
      const double cov = coverage(d);
      if (cov > 0) {
        Layers m{mix(kMouthTop, kMouthDeep, smoothstep(top, top + 12, y))};
        m.over(kTeeth,
               coverage(y - (top + 4.2 - 1.5 * s * s)) * (1 - smoothstep(0.62, 0.8, std::abs(s))));
        m.over(kTongue, coverage(ellipseDistance(x, y, {kCx, 209}, 15, 9)));
        m.over(Rgb{250, 150, 150}, 0.6 * coverage(ellipseDistance(x, y, {kCx - 4, 203}, 4, 2)));
        L.over(m.c, cov);
      }
      L.over(kLip, stroke(d, 1.6));
      // Lower lip catching the light.
      L.over(Rgb{250, 170, 150}, 0.35 * stroke(d - 2.5, 2.0) * (y > bottom ? 1.0 : 0.0));
    }
    // Dimples at the corners of the smile.
    for (const int side : {-1, 1}) {
      const Point c{kCx + side * 31.0, 183};
      const double d = std::hypot(x - c.x, y - c.y) - 5;
      const double arc = side * (x - c.x) < 0 ? smoothstep(-1, 2, y - c.y + 1) : 0;
      L.over(kLip, 0.8 * stroke(d, 1.2) * arc);
    }
  }

  // Eyebrows: gentle raised arcs.
  for (const Point eye : kEyes) {
    const Point c{eye.x, eye.y + 13};
    const double r = std::hypot(x - c.x, y - c.y);
    const double along = (x - c.x) / 13;
    if (y < c.y && std::abs(along) < 1.2) {
      const double width = 3.6 * (1 - 0.55 * along * along);
      L.over(kBrow, stroke(r - 27.5, width) * (1 - smoothstep(0.95, 1.15, std::abs(along))));
    }
  }

  // Eyes: white, shaded under the upper lid, with a blue iris, a very dark
  // pupil and a catch light.
  for (const Point eye : kEyes) {
    const double a = 9.2, b = 10.8;
    const double d = ellipseDistance(x, y, eye, a, b);
    if (d > 3) continue;
    Layers e{mix(kEyeWhite, kEyeShade,
                 smoothstep(eye.y - 4, eye.y - 11, y) * 0.9 +
                     0.25 * smoothstep(4, 9, std::hypot(x - eye.x, y - eye.y)))};
    const double ri = std::hypot(x - eye.x, y - eye.y);
    e.over(mix(kIrisInner, kIrisOuter, smoothstep(1.5, 5.5, ri + (y - eye.y) * 0.4)),
           coverage(ri - 5.6));
    e.over(kIrisOuter, 0.9 * stroke(ri - 5.1, 1.0));
    e.over(kPupil, coverage(ri - 2.9));
    e.over(kEyeWhite, coverage(std::hypot(x - eye.x + 2.0, y - eye.y + 2.2) - 1.5));
    L.over(e.c, coverage(d));
    // Outline: heavier along the upper lid, like lashes.
    const double upper = smoothstep(eye.y + 2, eye.y - 6, y);
    L.over(kInk, stroke(d - 0.6, 1.3 + 1.4 * upper));
  }

  // Hair on top of the head, with a dark edge along the fringe and a soft
  // shadow cast on the forehead.
  {
    const double hd = hairDistance(x, y);
    L.over(Rgb{200, 128, 100}, 0.45 * (1 - smoothstep(0, 7, hd)) * (hd > 0 ? 1.0 : 0.0));
    if (!inEar) {
      L.over(hairAt(x, y), coverage(hd));
      L.over(kHairDark, 0.8 * stroke(hd + 0.3, 1.3));
    }
  }

  // Outline of the whole face.
  L.over(kInk, clamp01(2.1 - edge));
  return L.c;
}

Bgr toPixel(Rgb c) {
  auto channel = [](double v) {
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 255));
  };
  Bgr p{channel(c.b), channel(c.g), channel(c.r)};
  // Never pure black inside the face, and never a level the near-black rim
  // uses.
  if (p.r == p.g && p.g == p.b && p.r <= kMaxNearBlackLevel) p = Bgr{8, 12, 20};
  return p;
}

// ---------------------------------------------------------------------------
// Measuring the finished picture.

// Labels the 4-connected pieces of pixels for which `want` holds; returns
// the number of pieces, and with `touchesBorder` whether each piece reaches
// the edge of the picture.
template <typename Want>
int pieces(Want want, std::vector<bool>* touchesBorder) {
  std::vector<int> label(kWidth * kHeight, -1);
  int count = 0;
  std::vector<int> stack;
  for (int start = 0; start < kWidth * kHeight; ++start) {
    if (label[toIndex(start)] >= 0 || !want(start % kWidth, start / kWidth)) continue;
    bool border = false;
    label[toIndex(start)] = count;
    stack.push_back(start);
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      const int x = i % kWidth, y = i / kWidth;
      border = border || x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1;
      const int nx[4] = {x - 1, x + 1, x, x};
      const int ny[4] = {y, y, y - 1, y + 1};
      for (int k = 0; k < 4; ++k) {
        if (nx[k] < 0 || ny[k] < 0 || nx[k] >= kWidth || ny[k] >= kHeight) continue;
        const int j = ny[k] * kWidth + nx[k];
        if (label[toIndex(j)] < 0 && want(nx[k], ny[k])) {
          label[toIndex(j)] = count;
          stack.push_back(j);
        }
      }
    }
    if (touchesBorder) touchesBorder->push_back(border);
    ++count;
  }
  return count;
}

bool touchesBackground(const Picture& pic, int x, int y) {
  return !pic.face(x - 1, y) || !pic.face(x + 1, y) || !pic.face(x, y - 1) || !pic.face(x, y + 1);
}

// The outline's own figures (runs, face pixels, row 113, bounding box) are
// checked by the unit tests on the shipped picture, which must equal this
// tool's output; these are the rules the drawing itself has to keep.
void checkFace(const Picture& pic) {
  // The notch opens upwards to the outside and is closed below.
  for (int x = kNotchLeft; x < kNotchRight; ++x) {
    require(!pic.face(x, kNotchRow - 1), "notch must be open above");
    require(pic.face(x, kNotchRow + 1), "notch must be closed below");
  }
  for (int x = kNotchLeft; x < kNotchRowRight; ++x)
    require(pic.face(x, kNotchRow + 1), "row 114 must run under the ear top");

  int nearBlack = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (isNearBlack(pic.at(x, y))) {
        ++nearBlack;
        require(touchesBackground(pic, x, y), "near-black pixel off the outline");
      }
  require(nearBlack == kNearBlackPixels, "near-black pixels: " + std::to_string(nearBlack));

  require(pieces([&](int x, int y) { return pic.face(x, y); }, nullptr) == 1,
          "face must be one piece");
  std::vector<bool> border;
  pieces([&](int x, int y) { return !pic.face(x, y); }, &border);
  require(std::all_of(border.begin(), border.end(), [](bool b) { return b; }),
          "face must not enclose black pixels");

  for (const Point eye : kEyes) {
    const int ex = static_cast<int>(eye.x), ey = static_cast<int>(eye.y);
    for (int dy = -kEyeClearRadius; dy <= kEyeClearRadius; ++dy)
      for (int dx = -kEyeClearRadius; dx <= kEyeClearRadius; ++dx)
        if (dx * dx + dy * dy <= kEyeClearRadius * kEyeClearRadius) {
          require(pic.face(ex + dx, ey + dy), "eye disc must lie in the face");
          // The program paints its own whites of radius 6.5 over the eyes;
          // the picture's whites must show all round them.
          const Bgr& p = pic.at(ex + dx, ey + dy);
          if (4 * (dx * dx + dy * dy) > (2 * kEyeClearRadius - 1) * (2 * kEyeClearRadius - 1))
            require(std::min({p.r, p.g, p.b}) >= 180,
                    "eye white must reach the edge of the eye disc");
        }
  }
}

// ---------------------------------------------------------------------------
// Building the face picture.

Picture drawFace() {
  // Find the fullest jaw that does not exceed the required size, then make
  // up the last pixels one by one along the lower jaw.
  double lo = 1.2, hi = 4.0;
  require(
      outlineArea(makeOutline(lo)) <= kFacePixels && outlineArea(makeOutline(hi)) >= kFacePixels,
      "jaw range does not bracket the face size");
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    (outlineArea(makeOutline(mid)) <= kFacePixels ? lo : hi) = mid;
  }
  const double jaw = lo;
  Outline rows = makeOutline(jaw);
  int missing = kFacePixels - outlineArea(rows);
  require(missing >= 0 && missing < 16, "jaw tuning left " + std::to_string(missing) + " pixels");
  for (int i = 0; missing > 0 && i < 16; ++i, --missing) {
    Span& s = rows[toIndex(200 + 6 * (i / 2))];
    (i % 2 == 0) ? ++s.right : --s.left;
  }

  const Mask mask = rasterise(rows);
  const std::vector<double> edge = edgeDistance(mask);

  Picture pic;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (!mask[pixelIndex(x, y)]) continue;
      pic.at(x, y) = toPixel(paintPixel(x, y, edge[pixelIndex(x, y)], headHalfWidth(y, jaw)));
    }

  // A near-black rim along the underside of the jaw: the lowest face pixel
  // of each of the middle columns, darkest under the chin.
  const int first = static_cast<int>(kCx) - kNearBlackPixels / 2;
  for (int x = first; x < first + kNearBlackPixels; ++x) {
    int y = kHeight - 1;
    while (y > 0 && !mask[pixelIndex(x, y)]) --y;
    const double t = std::abs(x + 0.5 - kCx) / (kNearBlackPixels / 2.0);
    const auto level = static_cast<std::uint8_t>(1 + std::lround(7 * t * t));
    pic.at(x, y) = Bgr{level, level, level};
  }
  return pic;
}

// ---------------------------------------------------------------------------
// File writing.

void put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(v & 0xff);
  out.push_back((v >> 8) & 0xff);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xff);
}

void putInfoHeader(std::vector<std::uint8_t>& out, int width, int height, int bits,
                   std::uint32_t imageSize) {
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(width));
  put32(out, static_cast<std::uint32_t>(height));
  put16(out, 1);
  put16(out, static_cast<unsigned>(bits));
  put32(out, 0);  // uncompressed
  put32(out, imageSize);
  put32(out, 2835);  // 72 dpi
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
}

std::vector<std::uint8_t> encodeBmp(const Picture& pic) {
  const int stride = (kWidth * 3 + 3) / 4 * 4;
  const auto imageSize = static_cast<std::uint32_t>(stride * kHeight);
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, 14 + 40 + imageSize);
  put32(out, 0);
  put32(out, 14 + 40);
  putInfoHeader(out, kWidth, kHeight, 24, imageSize);
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) {
      const Bgr& p = pic.at(x, y);
      out.push_back(p.b);
      out.push_back(p.g);
      out.push_back(p.r);
    }
    for (int pad = kWidth * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

// ---------------------------------------------------------------------------
// The program icon: a pair of eyes on a transparent background, 32 x 32 in
// the standard 16 Windows colours.

constexpr int kIconSize = 32;
constexpr std::array<std::array<std::uint8_t, 3>, 16> kVgaPalette{{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};  // R, G, B
enum Colour : std::uint8_t { kBlack = 0, kDarkBlue = 4, kLightGrey = 7, kBlue = 12, kWhite = 15 };

struct Icon {
  std::array<std::uint8_t, kIconSize * kIconSize> colour{};
  std::array<bool, kIconSize * kIconSize> transparent{};
};

Icon drawIcon() {
  Icon icon;
  icon.transparent.fill(true);
  const Point eyes[2] = {{8.5, 16}, {23.5, 16}};
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      for (const Point e : eyes) {
        const double d = ellipseDistance(px, py, e, 7.4, 10.4);
        if (d > 0) continue;
        std::uint8_t c = kWhite;
        if (d > -1.0) {
          c = kBlack;
        } else {
          const Point iris{e.x + 1.4, e.y + 1.6};
          const double r = std::hypot(px - iris.x, py - iris.y);
          if (d > -2.0 && py > e.y + 2) c = kLightGrey;
          if (r < 4.3) c = kBlue;
          if (r < 4.3 && r > 3.6) c = kDarkBlue;
          if (r < 2.2) c = kDarkBlue;
          if (std::hypot(px - (iris.x - 1.6), py - (iris.y - 1.6)) < 1.0) c = kWhite;
        }
        icon.colour[pixelIndex(x, y, kIconSize)] = c;
        icon.transparent[pixelIndex(x, y, kIconSize)] = false;
      }
    }
  return icon;
}

void checkIcon(const Icon& icon) {
  int clear = 0, white = 0, blue = 0;
  for (std::size_t i = 0; i < icon.colour.size(); ++i) {
    if (icon.transparent[i]) {
      ++clear;
      require(icon.colour[i] == kBlack,
              "transparent icon pixels must be black in the colour image");
    } else if (icon.colour[i] == kWhite) {
      ++white;
    } else if (icon.colour[i] == kBlue) {
      ++blue;
    }
  }
  require(clear > 0 && white > 0 && blue > 0, "icon needs transparent, white and blue pixels");
}

std::vector<std::uint8_t> encodeIco(const Icon& icon) {
  constexpr int xorStride = kIconSize / 2;                // 4 bits a pixel
  constexpr int andStride = (kIconSize / 8 + 3) / 4 * 4;  // 1 bit a pixel
  constexpr std::uint32_t xorSize = xorStride * kIconSize, andSize = andStride * kIconSize;
  constexpr std::uint32_t imageBytes = 40 + 16 * 4 + xorSize + andSize;

  std::vector<std::uint8_t> out;
  put16(out, 0);  // reserved
  put16(out, 1);  // icon
  put16(out, 1);  // one image
  out.push_back(kIconSize);
  out.push_back(kIconSize);
  out.push_back(16);  // colours
  out.push_back(0);
  put16(out, 1);  // planes
  put16(out, 4);  // bits a pixel
  put32(out, imageBytes);
  put32(out, 6 + 16);

  putInfoHeader(out, kIconSize, kIconSize * 2, 4, xorSize + andSize);
  for (const auto& c : kVgaPalette) {
    out.push_back(c[2]);
    out.push_back(c[1]);
    out.push_back(c[0]);
    out.push_back(0);
  }
  for (int y = kIconSize - 1; y >= 0; --y)
    for (int x = 0; x < kIconSize; x += 2)
      out.push_back(static_cast<std::uint8_t>(icon.colour[pixelIndex(x, y, kIconSize)] << 4 |
                                              icon.colour[pixelIndex(x + 1, y, kIconSize)]));
  for (int y = kIconSize - 1; y >= 0; --y)
    for (int byte = 0; byte < andStride; ++byte) {
      std::uint8_t bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = byte * 8 + bit;
        if (x < kIconSize && icon.transparent[pixelIndex(x, y, kIconSize)])
          bits = static_cast<std::uint8_t>(bits | (0x80 >> bit));
      }
      out.push_back(bits);
    }
  return out;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

// ---------------------------------------------------------------------------
// The desktop icons: the face picture shrunk into a square, each icon pixel
// the average of the picture's pixels under it, as much opaque as the face
// covers it.

constexpr int kDesktopIconSizes[] = {16, 32, 48, 64, 128, 256};

struct Rgba {
  std::vector<std::uint8_t> bytes;  // rows top first, R, G, B, A
  int size = 0;
};

// How much of picture pixel p, on one axis, lies under icon pixel i of an
// icon of n pixels that spans [origin, origin + span) of the picture.
double overlap(int p, int i, int n, double origin, double span) {
  const double lo = origin + span * i / n, hi = origin + span * (i + 1) / n;
  return std::max(0.0, std::min(hi, p + 1.0) - std::max(lo, static_cast<double>(p)));
}

Rgba shrinkFace(const Picture& face, int n) {
  // A square about the face's box, a pixel or two to spare on each side.
  constexpr double span = kFaceBottom - kFaceTop + 5;
  constexpr double left = (kFaceLeft + kFaceRight + 1) / 2.0 - span / 2;
  constexpr double top = (kFaceTop + kFaceBottom + 1) / 2.0 - span / 2;
  Rgba icon;
  icon.size = n;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      double area = 0, covered = 0, r = 0, g = 0, b = 0;
      const int x0 = static_cast<int>(std::floor(left + span * i / n));
      const int y0 = static_cast<int>(std::floor(top + span * j / n));
      for (int y = y0; y <= y0 + static_cast<int>(span / n) + 1; ++y)
        for (int x = x0; x <= x0 + static_cast<int>(span / n) + 1; ++x) {
          const double w = overlap(x, i, n, left, span) * overlap(y, j, n, top, span);
          if (w <= 0) continue;
          area += w;
          if (!face.face(x, y)) continue;
          const Bgr& p = face.at(x, y);
          covered += w;
          r += w * p.r;
          g += w * p.g;
          b += w * p.b;
        }
      const auto level = [](double v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
      };
      const bool seen = covered > 0;
      icon.bytes.push_back(seen ? level(r / covered) : 0);
      icon.bytes.push_back(seen ? level(g / covered) : 0);
      icon.bytes.push_back(seen ? level(b / covered) : 0);
      icon.bytes.push_back(level(255 * covered / area));
    }
  return icon;
}

void checkDesktopIcon(const Rgba& icon) {
  const int n = icon.size;
  const auto alpha = [&](int x, int y) { return icon.bytes[pixelIndex(x, y, n) * 4 + 3]; };
  require(alpha(0, 0) == 0 && alpha(n - 1, n - 1) == 0,
          "desktop icon " + std::to_string(n) + ": corners must be clear");
  require(alpha(n / 2, n / 2) == 255,
          "desktop icon " + std::to_string(n) + ": the middle must be opaque");
}

void putBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back((v >> (8 * i)) & 0xff);
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xffffffff;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

// Deflate with the fixed codes: each place takes the longer of the copies
// that start one pixel back and one row back (what a picture repeats), or
// else goes out as it is. Small and always the same, unlike a library's.
class Deflater {
 public:
  std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& in, std::size_t row) {
    bits(1, 1);  // the last block
    bits(1, 2);  // fixed codes
    std::size_t at = 0;
    while (at < in.size()) {
      std::size_t best = 0, distance = 0;
      for (const std::size_t d : {std::size_t{4}, row}) {
        if (d > at) continue;
        std::size_t length = 0;
        while (length < 258 && at + length < in.size() && in[at + length] == in[at + length - d])
          ++length;
        if (length > best) best = length, distance = d;
      }
      if (best >= 3) {
        copy(best, distance);
        at += best;
      } else {
        symbol(in[at++]);
      }
    }
    symbol(256);
    if (used_ > 0) out_.push_back(static_cast<std::uint8_t>(pending_));
    return out_;
  }

 private:
  void bits(std::uint32_t value, int count) {  // the first bit lowest
    for (int i = 0; i < count; ++i) {
      pending_ |= ((value >> i) & 1) << used_;
      if (++used_ == 8) {
        out_.push_back(static_cast<std::uint8_t>(pending_));
        pending_ = 0;
        used_ = 0;
      }
    }
  }
  void code(std::uint32_t value, int count) {  // Huffman codes: the first bit highest
    for (int i = count - 1; i >= 0; --i) bits((value >> i) & 1, 1);
  }
  void symbol(unsigned s) {
    if (s < 144)
      code(0x30 + s, 8);
    else if (s < 256)
      code(0x190 + s - 144, 9);
    else if (s < 280)
      code(s - 256, 7);
    else
      code(0xc0 + s - 280, 8);
  }
  void copy(std::size_t length, std::size_t distance) {
    static constexpr unsigned kLengthBase[] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                               15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                               67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    int l = 28;
    while (kLengthBase[l] > length) --l;
    symbol(257 + static_cast<unsigned>(l));
    bits(static_cast<std::uint32_t>(length - kLengthBase[l]), kLengthExtra[l]);
    int d = 29;
    while (distanceBase(d) > distance) --d;
    code(static_cast<std::uint32_t>(d), 5);
    bits(static_cast<std::uint32_t>(distance - distanceBase(d)), d < 4 ? 0 : d / 2 - 1);
  }
  static std::size_t distanceBase(int d) {
    if (d < 4) return static_cast<std::size_t>(d) + 1;
    const int extra = d / 2 - 1;
    return (std::size_t{1} << (extra + 1)) + 1 + toIndex(d % 2) * (std::size_t{1} << extra);
  }

  std::vector<std::uint8_t> out_;
  std::uint32_t pending_ = 0;
  int used_ = 0;
};

std::vector<std::uint8_t> encodePng(const Rgba& icon) {
  const int n = icon.size;
  std::vector<std::uint8_t> raw;  // each row after its filter byte (none)
  for (int y = 0; y < n; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), icon.bytes.begin() + y * n * 4, icon.bytes.begin() + (y + 1) * n * 4);
  }
  std::vector<std::uint8_t> zlib = {0x78, 0x01};
  const std::vector<std::uint8_t> deflated = Deflater().compress(raw, std::size_t(n) * 4 + 1);
  zlib.insert(zlib.end(), deflated.begin(), deflated.end());
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  putBig32(zlib, b << 16 | a);

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    putBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBig32(out, crc32(out.data() + start, out.size() - start));
  };
  std::vector<std::uint8_t> header;
  putBig32(header, static_cast<std::uint32_t>(n));
  putBig32(header, static_cast<std::uint32_t>(n));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  chunk("IHDR", header);
  chunk("IDAT", zlib);
  chunk("IEND", {});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string facePath = argc > 1 ? argv[1] : "assets/face.bmp";
  const std::string iconPath = argc > 2 ? argv[2] : "assets/eyes.ico";
  const std::string iconFolder = argc > 3 ? argv[3] : "assets/linux/icons";

  const Picture face = drawFace();
  checkFace(face);
  const Icon icon = drawIcon();
  checkIcon(icon);
  std::vector<Rgba> desktopIcons;
  for (const int size : kDesktopIconSizes) {
    desktopIcons.push_back(shrinkFace(face, size));
    checkDesktopIcon(desktopIcons.back());
  }
  if (g_failures > 0) {
    std::fprintf(stderr, "make_artwork: %d check(s) failed, nothing written\n", g_failures);
    return 1;
  }
  if (!writeFile(facePath, encodeBmp(face))) {
    std::fprintf(stderr, "make_artwork: cannot write %s\n", facePath.c_str());
    return 1;
  }
  if (!writeFile(iconPath, encodeIco(icon))) {
    std::fprintf(stderr, "make_artwork: cannot write %s\n", iconPath.c_str());
    return 1;
  }
  for (const Rgba& desktopIcon : desktopIcons) {
    const std::string size = std::to_string(desktopIcon.size);
    const std::string path = iconFolder + "/" + size + "x" + size + ".png";
    if (!writeFile(path, encodePng(desktopIcon))) {
      std::fprintf(stderr, "make_artwork: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  std::printf("wrote %s, %s and the icons in %s\n", facePath.c_str(), iconPath.c_str(),
              iconFolder.c_str());
  return 0;
}
