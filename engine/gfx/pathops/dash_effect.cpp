#include "engine/gfx/pathops/dash_effect.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/pathops/contour_measure.h"

namespace qor::gfx {

namespace {

// The dash from `start` to `stop` along `m`. A dash of no length is a dot: a
// step along the contour's direction there, a hundred-thousandth of the
// point's magnitude long, so that the dot keeps that direction for a square
// cap to stand along (a lone point has none); a round cap makes it a disc.
void appendDash(const ContourMeasure& m, double start, double stop, Path& out, bool startWithMoveTo) {
  if (start != stop) {
    m.getSegment(float(start), float(stop), &out, startWithMoveTo);
    return;
  }
  glm::vec2 p, tangent;
  if (!m.getPosTan(float(start), &p, &tangent)) return;
  if (startWithMoveTo) {
    out.moveTo(p);
  } else {
    out.lineTo(p);
  }
  const float step = 1e-5f * std::max({1.0f, std::abs(p.x), std::abs(p.y)});
  out.lineTo(p + tangent * step);
}

}  // namespace

std::shared_ptr<DashPathEffect> DashPathEffect::make(std::span<const float> intervals, float phase) {
  if (intervals.size() < 2 || intervals.size() % 2 != 0 || !std::isfinite(phase)) return nullptr;
  double sum = 0.0;
  for (float v : intervals) {
    if (!std::isfinite(v) || v < 0) return nullptr;
    sum += v;
  }
  if (!(sum > 0.0) || !std::isfinite(sum)) return nullptr;
  double p = std::fmod(double(phase), sum);
  if (p < 0) p += sum;
  return std::shared_ptr<DashPathEffect>(
      new DashPathEffect(std::vector<float>(intervals.begin(), intervals.end()), float(p), float(sum)));
}

bool DashPathEffect::dashesWithinLimit(const Path& path, float resScale) const {
  ContourMeasureIter iter(path, false, resScale);
  double dashes = 0.0;
  while (auto m = iter.next()) {
    dashes += std::ceil(m->length() / length_) * double(intervals_.size()) / 2.0;
    if (dashes > kMaxDashCount) return false;
  }
  return true;
}

std::optional<Path> DashPathEffect::filterPath(const Path& path, float resScale) const {
  // Count first, so that a pattern that is tiny against the path costs
  // nothing but the measuring.
  std::vector<std::unique_ptr<ContourMeasure>> contours;
  ContourMeasureIter iter(path, false, resScale);
  double dashes = 0.0;
  while (auto m = iter.next()) {
    dashes += std::ceil(m->length() / length_) * double(intervals_.size()) / 2.0;
    if (dashes > kMaxDashCount) return std::nullopt;
    contours.push_back(std::move(m));
  }
  Path out;
  out.setFillRule(path.fillRule());
  const std::size_t n = intervals_.size();
  for (const auto& m : contours) {
    const double len = m->length();
    // The interval the phase falls in, and what is left of it.
    std::size_t index = 0;
    double phase = phase_;
    for (std::size_t i = 0; i < n; ++i) {
      const double gap = intervals_[i];
      if (phase > gap || (phase == gap && gap != 0.0)) {
        phase -= gap;
      } else {
        index = i;
        break;
      }
    }
    double dlen = intervals_[index] - phase;
    const std::size_t firstIndex = index;
    const double firstLength = dlen;
    // A closed contour that starts in a dash draws that dash last, joined
    // to the dash that reaches round to the start.
    bool skipFirst = m->isClosed();
    bool added = false;
    double d = 0.0;
    while (d < len) {
      added = false;
      if (index % 2 == 0 && !skipFirst) {
        added = true;
        appendDash(*m, d, d + dlen, out, true);
      }
      d += dlen;
      skipFirst = false;
      index = (index + 1) % n;
      dlen = intervals_[index];
    }
    if (m->isClosed() && firstIndex % 2 == 0 && firstLength >= 0) {
      appendDash(*m, 0.0, firstLength, out, !added);
    }
  }
  return out;
}

}  // namespace qor::gfx
