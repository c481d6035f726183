#include "engine/gfx/pathops/corners_general.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace qor::gfx {

namespace {

constexpr float kCurvedShort = 0.001f;        // distances and lengths below this count as none
constexpr float kCurvedCorner = 0.75f;        // a joint is a corner below this cosine
constexpr float kCurvedStraight = 0.9999f;    // above this cosine a joint is straight
constexpr float kCurvedTrimShare = 0.98f;     // the most of a segment its two cuts may take
constexpr float kCurvedHandle = 0.6666667f;   // arc handles: two thirds
constexpr float kCurvedConicTolerance = 0.25f;
constexpr int kCurvedMaxConicHalvings = 3;    // at most 8 quadratics per conic
constexpr float kCurvedSearchTolerance = 0.0001f;
constexpr int kCurvedSearchSteps = 8;
constexpr float kCurvedSmoothing = 0.25f;

// Five-point Gauss-Legendre rule on [0, 1] (the weights sum to 2).
constexpr std::array<float, 5> kGaussNodes{0.0469101f, 0.2307653f, 0.5f, 0.7692347f, 0.9530899f};
constexpr std::array<float, 5> kGaussWeights{0.23692688f, 0.47862867f, 0.5688889f, 0.47862867f, 0.23692688f};

// A line (p0 to p1; p2 and p3 zero) or a cubic (p0, controls p1 and p2,
// end p3).
struct CurvedSegment {
  bool cubic = false;
  glm::vec2 p0{0.0f}, p1{0.0f}, p2{0.0f}, p3{0.0f};
  glm::vec2 start() const { return p0; }
  glm::vec2 end() const { return cubic ? p3 : p1; }
};

struct CurvedContour {
  std::vector<CurvedSegment> segments;
  bool closed = false;
};

CurvedSegment curvedLine(glm::vec2 a, glm::vec2 b) { return {false, a, b, {0.0f, 0.0f}, {0.0f, 0.0f}}; }
CurvedSegment curvedCubic(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) { return {true, a, b, c, d}; }
CurvedSegment cubicOfQuad(glm::vec2 p0, glm::vec2 q1, glm::vec2 p2) {
  return curvedCubic(p0, p0 + (q1 - p0) * (2.0f / 3.0f), p2 + (q1 - p2) * (2.0f / 3.0f), p2);
}

// A conic as 2^k quadratics: k grows until the error estimate is within
// the tolerance; each half is split at its parameter middle.
void appendConicAsCubics(std::vector<CurvedSegment>& out, glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, float w) {
  int halvings = 0;
  if (std::isfinite(w) && w > 0.0f) {
    const float a = w - 1.0f;
    const float k = a / (4.0f * (2.0f + a));
    float error = glm::length(k * (p0 - 2.0f * p1 + p2));
    while (halvings < kCurvedMaxConicHalvings && !(error <= kCurvedConicTolerance)) {
      error *= 0.25f;
      ++halvings;
    }
  }
  struct Conic {
    glm::vec2 p0, p1, p2;
    float w;
  };
  std::vector<Conic> conics{{p0, p1, p2, w}};
  for (int h = 0; h < halvings; ++h) {
    std::vector<Conic> halves;
    halves.reserve(conics.size() * 2);
    for (const Conic& c : conics) {
      const float scale = 1.0f / (1.0f + c.w);
      const float half = std::sqrt(0.5f + c.w * 0.5f);
      const glm::vec2 wp1 = c.w * c.p1;
      const glm::vec2 m = (c.p0 + 2.0f * wp1 + c.p2) * scale * 0.5f;
      halves.push_back({c.p0, (c.p0 + wp1) * scale, m, half});
      halves.push_back({m, (wp1 + c.p2) * scale, c.p2, half});
    }
    conics = std::move(halves);
  }
  for (const Conic& c : conics) out.push_back(cubicOfQuad(c.p0, c.p1, c.p2));
}

std::vector<CurvedContour> curvedContoursOf(const Path& path) {
  std::vector<CurvedContour> contours;
  const auto verbs = path.verbs();
  const auto points = path.points();
  const auto weights = path.conicWeights();
  std::size_t pi = 0, wi = 0;
  glm::vec2 current{0.0f}, start{0.0f};
  bool open = false;  // segments after a close and before the next move are ignored
  const auto add = [&](const CurvedSegment& s) {
    if (open && !contours.empty()) contours.back().segments.push_back(s);
  };
  for (const PathVerb verb : verbs) {
    switch (verb) {
      case PathVerb::Move:
        contours.emplace_back();
        current = start = points[pi++];
        open = true;
        break;
      case PathVerb::Line:
        add(curvedLine(current, points[pi]));
        current = points[pi++];
        break;
      case PathVerb::Quad:
        add(cubicOfQuad(current, points[pi], points[pi + 1]));
        current = points[pi + 1];
        pi += 2;
        break;
      case PathVerb::Conic:
        if (open && !contours.empty()) {
          appendConicAsCubics(contours.back().segments, current, points[pi], points[pi + 1], weights[wi]);
        }
        ++wi;
        current = points[pi + 1];
        pi += 2;
        break;
      case PathVerb::Cubic:
        add(curvedCubic(current, points[pi], points[pi + 1], points[pi + 2]));
        current = points[pi + 2];
        pi += 3;
        break;
      case PathVerb::Close:
        if (open && !contours.empty()) {
          CurvedContour& contour = contours.back();
          contour.closed = true;
          if (!contour.segments.empty() && glm::length(current - start) > kCurvedShort) {
            contour.segments.push_back(curvedLine(current, start));
          }
        }
        current = start;
        open = false;
        break;
    }
  }
  return contours;
}

glm::vec2 curvedUnit(glm::vec2 v) { return v / glm::length(v); }
float curvedCross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// The full derivative of a cubic at t.
glm::vec2 cubicDerivative(const CurvedSegment& s, float t) {
  const float u = 1.0f - t;
  return 3.0f * (u * u * (s.p1 - s.p0) + 2.0f * t * u * (s.p2 - s.p1) + t * t * (s.p3 - s.p2));
}

// The direction at the segment's end (t = 1) or start (t = 0); a cubic
// whose control point sits on the end point takes the next control point.
glm::vec2 curvedTangent(const CurvedSegment& s, bool atEnd) {
  if (!s.cubic) return s.p1 - s.p0;
  if (!atEnd) {
    if (s.p1 != s.p0) return s.p1 - s.p0;
    return s.p2 != s.p0 ? s.p2 - s.p0 : s.p3 - s.p0;
  }
  if (s.p3 != s.p2) return s.p3 - s.p2;
  return s.p3 != s.p1 ? s.p3 - s.p1 : s.p3 - s.p0;
}

// The arc length of a cubic from 0 to t.
float cubicArcLength(const CurvedSegment& s, float t) {
  float sum = 0.0f;
  for (std::size_t k = 0; k < kGaussNodes.size(); ++k) sum += kGaussWeights[k] * glm::length(cubicDerivative(s, t * kGaussNodes[k]));
  return 0.5f * t * sum;
}

float curvedLength(const CurvedSegment& s) { return s.cubic ? cubicArcLength(s, 1.0f) : glm::length(s.p1 - s.p0); }

// The parameter where the arc length from the start reaches `target`:
// Newton steps kept within a shrinking bracket, halving otherwise.
float cubicParameterAt(const CurvedSegment& s, float target, float t) {
  float lo = 0.0f, hi = 1.0f;
  for (int step = 0; step < kCurvedSearchSteps; ++step) {
    const float err = cubicArcLength(s, t) - target;
    if (std::abs(err) < kCurvedSearchTolerance) break;
    if (err < 0.0f) {
      lo = t;
    } else {
      hi = t;
    }
    const float speed = glm::length(cubicDerivative(s, t));
    if (speed > kCurvedShort) {
      const float next = t - err / speed;
      if (next > lo && next < hi) {
        t = next;
        continue;
      }
    }
    t = 0.5f * (lo + hi);
  }
  return t;
}

// The cubic split at t: the part before (`first`) or after it.
CurvedSegment chopCubic(const CurvedSegment& s, float t, bool first) {
  const glm::vec2 ab = glm::mix(s.p0, s.p1, t), bc = glm::mix(s.p1, s.p2, t), cd = glm::mix(s.p2, s.p3, t);
  const glm::vec2 abc = glm::mix(ab, bc, t), bcd = glm::mix(bc, cd, t);
  const glm::vec2 mid = glm::mix(abc, bcd, t);
  return first ? curvedCubic(s.p0, ab, abc, mid) : curvedCubic(mid, bcd, cd, s.p3);
}

// Smooths the joints between two cubics that turn gently: the joint moves
// into the bend and both handles turn towards the mean direction, as far
// as `ratio` (the radius against half the outline's smaller side) asks.
void smoothCurvedKinks(CurvedContour& contour, float radius, float ratio) {
  auto& segs = contour.segments;
  const std::size_t n = segs.size();
  if (n < 2) return;
  struct JointAdjustment {
    std::size_t in, out;
    glm::vec2 joint, inControl, outControl;
  };
  std::vector<JointAdjustment> adjustments;
  const std::size_t joints = contour.closed ? n : n - 1;
  for (std::size_t i = 0; i < joints; ++i) {
    const std::size_t j = (i + 1) % n;
    const CurvedSegment& a = segs[i];
    const CurvedSegment& b = segs[j];
    if (!a.cubic || !b.cubic) continue;
    const glm::vec2 p = a.p3;
    const glm::vec2 tIn = p - a.p2;
    const glm::vec2 tOut = b.p1 - b.p0;
    const float inLength = glm::length(tIn), outLength = glm::length(tOut);
    if (inLength < kCurvedShort || outLength < kCurvedShort) continue;
    const glm::vec2 u = tIn / inLength, v = tOut / outLength;
    const float c = std::clamp(glm::dot(u, v), -1.0f, 1.0f);
    if (c < kCurvedCorner || c > kCurvedStraight) continue;
    const glm::vec2 w = u + v;
    if (glm::length(w) < kCurvedShort) continue;
    const glm::vec2 m = curvedUnit(w);
    const float chordIn = glm::length(p - a.p0), chordOut = glm::length(b.p3 - b.p0);
    const float d = std::min((1.0f - std::sqrt(std::max((c + 1.0f) / 2.0f, 0.0f))) * radius,
                             kCurvedSmoothing * std::min(chordIn, chordOut)) *
                    ratio;
    const glm::vec2 normal = curvedCross(u, v) > 0.0f ? glm::vec2{-m.y, m.x} : glm::vec2{m.y, -m.x};
    JointAdjustment adjustment;
    adjustment.in = i;
    adjustment.out = j;
    adjustment.inControl = p - inLength * curvedUnit((1.0f - ratio) * u + ratio * m) + d * normal;
    adjustment.outControl = b.p0 + outLength * curvedUnit((1.0f - ratio) * v + ratio * m) + d * normal;
    adjustment.joint = p + d * normal;
    adjustments.push_back(adjustment);
  }
  for (const JointAdjustment& a : adjustments) {
    segs[a.in].p2 = a.inControl;
    segs[a.in].p3 = a.joint;
    segs[a.out].p0 = a.joint;
    segs[a.out].p1 = a.outControl;
  }
}

bool isCurvedCorner(const CurvedSegment& in, const CurvedSegment& out) {
  const glm::vec2 a = curvedTangent(in, true), b = curvedTangent(out, false);
  const float la = glm::length(a), lb = glm::length(b);
  if (la < kCurvedShort || lb < kCurvedShort) return false;
  return glm::dot(a, b) / (la * lb) < kCurvedCorner;
}

void emitCurvedSegment(Path& out, const CurvedSegment& s) {
  if (s.cubic) {
    out.cubicTo(s.p1, s.p2, s.p3);
  } else {
    out.lineTo(s.p1);
  }
}

// Bridges the trimmed end of `in` to the trimmed start of `out` by a cubic
// that follows a circular arc (a line where the turn or the tangents are
// too small).
void bridgeCurvedCorner(Path& path, const CurvedSegment& in, const CurvedSegment& out) {
  const glm::vec2 a = in.end(), b = out.start();
  const float chord = glm::length(b - a);
  if (chord < kCurvedShort) return;
  const glm::vec2 tIn = curvedTangent(in, true), tOut = curvedTangent(out, false);
  if (glm::length(tIn) < kCurvedShort || glm::length(tOut) < kCurvedShort) {
    path.lineTo(b);
    return;
  }
  const glm::vec2 u = curvedUnit(tIn), v = curvedUnit(tOut);
  const float c = std::clamp(glm::dot(u, v), -1.0f, 1.0f);
  if (c > kCurvedStraight) {
    path.lineTo(b);
    return;
  }
  const float h = chord * kCurvedHandle / (1.0f + std::sqrt((1.0f + c) / 2.0f));
  path.cubicTo(a + h * u, b - h * v, b);
}

void roundCurvedContour(Path& path, const CurvedContour& contour, float radius) {
  const auto& segs = contour.segments;
  const std::size_t n = segs.size();
  std::vector<float> length(n);
  for (std::size_t i = 0; i < n; ++i) length[i] = curvedLength(segs[i]);
  // cornerAfter[i]: the joint from segment i to the next one is a corner.
  const std::size_t joints = contour.closed ? n : n - 1;
  std::vector<bool> cornerAfter(n, false);
  std::vector<float> trimEnd(n, 0.0f), trimStart(n, 0.0f);
  for (std::size_t i = 0; i < joints; ++i) {
    const std::size_t j = (i + 1) % n;
    if (!isCurvedCorner(segs[i], segs[j])) continue;
    cornerAfter[i] = true;
    trimEnd[i] = std::min(length[i] * 0.5f, radius);
    trimStart[j] = std::min(length[j] * 0.5f, radius);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const float sum = trimEnd[i] + trimStart[i];
    const float most = kCurvedTrimShare * length[i];
    if (sum > kCurvedShort && most < sum) {
      trimEnd[i] *= most / sum;
      trimStart[i] *= most / sum;
    }
  }
  std::vector<CurvedSegment> trimmed(segs);
  for (std::size_t i = 0; i < n; ++i) {
    CurvedSegment& s = trimmed[i];
    float remaining = length[i];
    if (trimEnd[i] > kCurvedShort) {
      if (!s.cubic) {
        if (length[i] >= kCurvedShort) s.p1 = s.p0 + (s.p1 - s.p0) * std::max(0.0f, 1.0f - trimEnd[i] / length[i]);
      } else if (length[i] > 0.0f) {
        const float target = length[i] - trimEnd[i];
        s = chopCubic(s, cubicParameterAt(s, target, std::clamp(target / length[i], 0.0f, 1.0f)), true);
      }
      remaining = length[i] - trimEnd[i];
    }
    if (trimStart[i] > kCurvedShort && remaining > 0.0f) {
      if (!s.cubic) {
        if (glm::length(s.p1 - s.p0) >= kCurvedShort) s.p0 = s.p0 + (s.p1 - s.p0) * std::min(trimStart[i] / remaining, 1.0f);
      } else {
        s = chopCubic(s, cubicParameterAt(s, trimStart[i], std::min(trimStart[i] / remaining, 1.0f)), false);
      }
    }
  }
  path.moveTo(trimmed[0].start());
  emitCurvedSegment(path, trimmed[0]);
  for (std::size_t k = 1; k < n; ++k) {
    if (cornerAfter[k - 1]) bridgeCurvedCorner(path, trimmed[k - 1], trimmed[k]);
    emitCurvedSegment(path, trimmed[k]);
  }
  if (contour.closed) {
    if (cornerAfter[n - 1]) bridgeCurvedCorner(path, trimmed[n - 1], trimmed[0]);
    path.close();
  }
}

}  // namespace

Path roundCurvedCorners(const Path& path, float radius) {
  std::vector<CurvedContour> contours = curvedContoursOf(path);
  const Rect bounds = path.bounds();
  const float half = 0.5f * std::min(bounds.width(), bounds.height());
  const float ratio = std::min(radius / std::max(half, kCurvedShort), 1.0f);
  if (ratio >= kCurvedShort) {
    for (CurvedContour& contour : contours) smoothCurvedKinks(contour, radius, ratio);
  }
  Path out;
  out.setFillRule(path.fillRule());
  for (const CurvedContour& contour : contours) {
    if (!contour.segments.empty()) roundCurvedContour(out, contour, radius);
  }
  return out;
}

}  // namespace qor::gfx
