/*
 * Sorts a block's children into a uniform grid by their world bounds and answers which of them a
 * point or box may hit. Building splits the children three ways: those to visit regardless, those
 * placed in the grid, and those left out because they lack hit data or a transform. A query
 * gathers the positions from the touched cells, adds the ones always visited, and then drops the
 * children whose own bounds miss. Positions refer to the child list given at build time, so the
 * index must be rebuilt when the list, the bounds or the kinds of the children change.
 */
#include "engine/hittest/child_hit_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/model/designblocks/block_identity.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::hittest {

namespace {

namespace db = designblocks;
using ecs::Entity;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A type that the walk enters even when its own area is missed must be named here. Otherwise the
// index would leave it out, and its descendants with it.
bool visitedOnMiss(const ecs::Registry& reg, Entity child) {
  const auto* type = reg.tryGet<db::DesignBlockType>(child);
  return type != nullptr && (type->key == "//velmar.qor/stack" || type->key == "//velmar.qor/page");
}

// The world box of every area (unused zero areas included, as the area test
// reads them), grown a little against rounding; none when not finite.
bool worldBounds(const HitTestData& data, const glm::mat4& world, glm::vec4& box) {
  box = glm::vec4(kInfinity, kInfinity, -kInfinity, -kInfinity);
  for (const HitTestArea& a : data.areas) {
    // All four corners are transformed because under rotation any of them can become an extreme.
    for (const glm::vec2 corner : {glm::vec2(a.left, a.top), glm::vec2(a.right, a.top), glm::vec2(a.right, a.bottom),
                                   glm::vec2(a.left, a.bottom)}) {
      const glm::vec4 p = world * glm::vec4(corner, 0.0f, 1.0f);
      box = glm::vec4(std::min(box.x, p.x), std::min(box.y, p.y), std::max(box.z, p.x), std::max(box.w, p.y));
    }
  }
  if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.z) || !std::isfinite(box.w)) return false;
  // The margin grows with the coordinates, as float spacing does: at 1000 it is 0.011.
  const float slack = 1e-3f + 1e-5f * std::max({std::fabs(box.x), std::fabs(box.y), std::fabs(box.z), std::fabs(box.w)});
  box += glm::vec4(-slack, -slack, slack, slack);
  return true;
}

}  // namespace

void ChildHitIndex::build(const ecs::Registry& reg, const std::vector<Entity>& children) {
  children_ = children;
  always_.clear();
  // The inverted box marks a child without bounds; the queries recognise it by its left edge being
  // greater than its right.
  bounds_.assign(children.size(), glm::vec4(kInfinity, kInfinity, -kInfinity, -kInfinity));
  glm::vec4 all(kInfinity, kInfinity, -kInfinity, -kInfinity);
  std::vector<std::uint32_t> placed;
  for (std::uint32_t i = 0; i < children.size(); ++i) {
    const Entity child = children[i];
    if (reg.allOf<HitTestChildrenOnlyTag>(child) || visitedOnMiss(reg, child)) {
      always_.push_back(i);
      continue;
    }
    const auto* data = reg.tryGet<HitTestData>(child);
    const auto* world = reg.tryGet<scene::LocalToWorld>(child);
    if (data == nullptr || world == nullptr) continue;  // the walk skips it
    glm::vec4 box;
    if (!worldBounds(*data, world->value, box)) {
      // Without finite bounds a miss cannot be proved, so the child is always offered to the walk.
      always_.push_back(i);
      continue;
    }
    bounds_[i] = box;
    all = glm::vec4(std::min(all.x, box.x), std::min(all.y, box.y), std::max(all.z, box.z), std::max(all.w, box.w));
    placed.push_back(i);
  }
  cells_.clear();
  columns_ = rows_ = 0;
  if (placed.empty()) return;
  // Aims at about one cell per placed child: 100 children give a 10 x 10 grid.
  const int side = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(placed.size()))));
  columns_ = rows_ = side;
  origin_ = {all.x, all.y};
  // The minimum keeps the divisions by the cell size defined when all bounds have no extent.
  cell_ = {std::max((all.z - all.x) / static_cast<float>(side), 1e-6f),
           std::max((all.w - all.y) / static_cast<float>(side), 1e-6f)};
  cells_.assign(static_cast<std::size_t>(columns_ * rows_), {});
  for (const std::uint32_t i : placed) {
    const glm::vec4& b = bounds_[i];
    // A box is listed in every cell it touches. The far edge of the whole extent computes to
    // column `columns_`, so the clamp puts it in the last one.
    const int x0 = std::clamp(static_cast<int>((b.x - origin_.x) / cell_.x), 0, columns_ - 1);
    const int y0 = std::clamp(static_cast<int>((b.y - origin_.y) / cell_.y), 0, rows_ - 1);
    const int x1 = std::clamp(static_cast<int>((b.z - origin_.x) / cell_.x), 0, columns_ - 1);
    const int y1 = std::clamp(static_cast<int>((b.w - origin_.y) / cell_.y), 0, rows_ - 1);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) cells_[static_cast<std::size_t>(y * columns_ + x)].push_back(i);
    }
  }
}

// Replaces `out` with the always visited positions plus those of the given cell range, whose ends
// are clamped to the grid.
void ChildHitIndex::collect(int x0, int y0, int x1, int y1, std::vector<std::uint32_t>& out) const {
  out = always_;
  if (columns_ > 0) {
    x0 = std::clamp(x0, 0, columns_ - 1);
    x1 = std::clamp(x1, 0, columns_ - 1);
    y0 = std::clamp(y0, 0, rows_ - 1);
    y1 = std::clamp(y1, 0, rows_ - 1);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const auto& cell = cells_[static_cast<std::size_t>(y * columns_ + x)];
        out.insert(out.end(), cell.begin(), cell.end());
      }
    }
  }
  // A child spanning several cells turns up more than once. Sorting restores the list order and
  // lets unique remove the repeats.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void ChildHitIndex::query(const glm::vec2& p, std::vector<std::uint32_t>& out) const {
  const float fx = (p.x - origin_.x) / cell_.x;
  const float fy = (p.y - origin_.y) / cell_.y;
  // The allowance of one extra cell keeps points on the far edge, where rounding may pass the last
  // column. For points further out, collect clamps the range to the first cell, and the bounds
  // test below drops what it adds.
  if (columns_ == 0 || !std::isfinite(fx) || !std::isfinite(fy) || fx < 0.0f || fy < 0.0f ||
      fx >= static_cast<float>(columns_) + 1.0f || fy >= static_cast<float>(rows_) + 1.0f) {
    collect(0, 0, -1, -1, out);
  } else {
    collect(static_cast<int>(fx), static_cast<int>(fy), static_cast<int>(fx), static_cast<int>(fy), out);
  }
  std::erase_if(out, [&](std::uint32_t i) {
    const glm::vec4& b = bounds_[i];
    // The first comparison is false for the inverted box, so always visited children stay.
    return b.x <= b.z && !(b.x <= p.x && p.x <= b.z && b.y <= p.y && p.y <= b.w);
  });
}

void ChildHitIndex::query(const glm::vec4& box, std::vector<std::uint32_t>& out) const {
  // With no child in the grid, every position is returned too, including those the build left out.
  if (columns_ == 0 || !std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.z) ||
      !std::isfinite(box.w)) {
    // Not finite: every child may be met.
    out.resize(children_.size());
    for (std::uint32_t i = 0; i < out.size(); ++i) out[i] = i;
    return;
  }
  const auto cellOf = [](float v, float o, float c) {
    // Limiting the value before the conversion matters because a float outside the range of int
    // has no defined result. With origin 0 and cells of 20, a box from 30 to 70 covers columns 1
    // to 3.
    return static_cast<int>(std::clamp(std::floor((v - o) / c), -1.0f, 1e6f));
  };
  collect(cellOf(box.x, origin_.x, cell_.x), cellOf(box.y, origin_.y, cell_.y), cellOf(box.z, origin_.x, cell_.x),
          cellOf(box.w, origin_.y, cell_.y), out);
  std::erase_if(out, [&](std::uint32_t i) {
    const glm::vec4& b = bounds_[i];
    return b.x <= b.z && !(b.x <= box.z && box.x <= b.z && b.y <= box.w && box.y <= b.w);
  });
}

}  // namespace qor::hittest
