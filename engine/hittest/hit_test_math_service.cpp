/*
 * Answers each geometric question from its arguments alone, keeping nothing between calls, so the
 * order of calls does not matter. The plane tests share one signed distance that divides by the
 * normal's length, so plane equations need not be normalised beforehand. The frustum's point test
 * is the plane-list test run on its six planes, while the quad test projects both outlines onto
 * the normals of their edges and looks for a gap. Whether a point exactly on a boundary counts
 * depends on the comparison each method uses.
 */
#include "engine/hittest/hit_test_math_service.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

namespace qor::hittest {

namespace {

// For normal (0, 0, 2), d = -4 and a point at z = 5 this gives (10 - 4) / 2 = 3. The normal must
// not be zero, since its length is the divisor.
float signedDistance(const MathPlane& plane, const glm::vec3& p) {
  return (glm::dot(plane.normal, p) + plane.d) / glm::length(plane.normal);
}

// The projections of four points onto an axis.
void project(const glm::vec2 (&points)[4], const glm::vec2& axis, float& lo, float& hi) {
  // The interval starts inverted, so the first point sets both ends.
  lo = std::numeric_limits<float>::infinity();
  hi = -std::numeric_limits<float>::infinity();
  for (const glm::vec2& p : points) {
    const float v = glm::dot(p, axis);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
}

}  // namespace

bool HitTestMathService::containsPoint(const MathRect& r, const glm::vec2& p) const {
  return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

bool HitTestMathService::intersectsRayBox(const MathRay& ray, const MathBox& box) const {
  // Per axis, the ray parameters at which it meets the two faces. A zero direction component gives
  // infinities of opposite sign when the origin lies between the faces, so that axis sets no
  // limit.
  const glm::vec3 t1 = (box.min - ray.origin) / ray.direction;
  const glm::vec3 t2 = (box.max - ray.origin) / ray.direction;
  const glm::vec3 lo = glm::min(t1, t2);
  const glm::vec3 hi = glm::max(t1, t2);
  const float entry = std::max({lo.x, lo.y, lo.z});
  const float exit = std::min({hi.x, hi.y, hi.z});
  // The ray is in the box between the last entry and the first exit. For the box 0..1, origin (-1,
  // 0.5, 0.5) and direction (1, 0, 0), entry is 1 and exit 2: a hit. An origin inside has a
  // negative entry and still hits; a box wholly behind has a negative exit and does not.
  return entry <= exit && exit > 0.0f;
}

bool HitTestMathService::intersectsRayTriangle(const MathRay& ray, const MathTriangle& tri, float tolerance) const {
  const glm::vec3 e1 = tri[1] - tri[0];
  const glm::vec3 e2 = tri[2] - tri[0];
  const glm::vec3 p = glm::cross(ray.direction, e2);
  const float det = glm::dot(e1, p);
  // A determinant near zero means the ray runs almost parallel to the triangle. Both signs pass,
  // so either face can be hit. The tolerance must be positive to keep a zero determinant from the
  // division below.
  if (det > -tolerance && det < tolerance) return false;
  const float inv = 1.0f / det;
  const glm::vec3 s = ray.origin - tri[0];
  const float u = glm::dot(s, p) * inv;
  if (u < 0.0f || u > 1.0f) return false;
  const glm::vec3 q = glm::cross(s, e1);
  const float v = glm::dot(ray.direction, q) * inv;
  // u and v are the weights of the second and third corners; the point is inside when neither is
  // negative and their sum leaves a weight of at least 0 for the first.
  return v >= 0.0f && u + v <= 1.0f;
}

bool HitTestMathService::intersectsRaySphere(const MathRay& ray, const MathSphere& sphere) const {
  const glm::vec3 l = sphere.centre - ray.origin;
  const float m = glm::dot(ray.direction, l);
  // Pythagoras: the squared distance from the centre to the ray's line. It holds only for a unit
  // direction, because m is then the length along the ray.
  const float d2 = glm::dot(l, l) - m * m;
  const float r2 = sphere.radius * sphere.radius;
  if (d2 > r2) return false;
  const float h = std::sqrt(r2 - d2);
  // The two crossings lie at m - h and m + h, so an origin inside the sphere hits through the
  // second. For a centre 5 ahead and radius 2 they are 3 and 7.
  return m - h >= 0.0f || m + h >= 0.0f;
}

bool HitTestMathService::isPointNearRay(const MathRay& ray, const glm::vec3& point, float tolerance) const {
  const glm::vec3 w = ray.origin - point;
  const glm::vec3 n = glm::normalize(ray.direction);
  // Removing the part of w that lies along the line leaves the perpendicular offset, whose length
  // is the distance.
  return glm::length(w - glm::dot(w, n) * n) <= tolerance;
}

bool HitTestMathService::overlapsBoxRect(const MathRect& r, const MathBox& box) const {
  return box.min.x <= r.right && box.min.y <= r.bottom && r.left <= box.max.x && r.top <= box.max.y;
}

bool HitTestMathService::overlapsQuad(const MathRect& r, const MathQuad& quad, float /*tolerance*/) const {
  float minX = quad[0].x, maxX = quad[0].x, minY = quad[0].y, maxY = quad[0].y;
  for (const glm::vec4& c : quad) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  if (r.left > maxX || minX > r.right || r.top > maxY || minY > r.bottom) return false;
  const glm::vec2 rect[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
  const glm::vec2 q[4] = {{quad[0].x, quad[0].y}, {quad[1].x, quad[1].y}, {quad[2].x, quad[2].y}, {quad[3].x, quad[3].y}};
  const glm::vec2 edges[8] = {rect[1] - rect[0], rect[2] - rect[1], rect[3] - rect[2], rect[0] - rect[3],
                              q[1] - q[0],       q[2] - q[1],       q[3] - q[2],       q[0] - q[3]};
  for (const glm::vec2& e : edges) {
    // The axis is perpendicular to the edge and of unit length, so gaps are true distances.
    const glm::vec2 axis = glm::vec2(-e.y, e.x) / glm::length(e);
    float minA = 0.0f, maxA = 0.0f, minB = 0.0f, maxB = 0.0f;
    project(rect, axis, minA, maxA);
    project(q, axis, minB, maxB);
    // The gap runs from the end of the lower interval to the start of the other. The square 0..10
    // and a diamond centred on (14, 14) with half-diagonal 5 have overlapping bounds, but on the
    // diagonal axis they span 0..14.14 and 16.26..23.33: a gap of 2.12, hence no overlap.
    const float gap = minA < minB ? minB - maxA : minA - maxB;
    if (gap > 0.0f) return false;
  }
  return true;
}

bool HitTestMathService::isPointInSphere(const glm::vec3& point, const MathSphere& sphere, float tolerance) const {
  return glm::length(point - sphere.centre) <= sphere.radius + tolerance;
}

bool HitTestMathService::isPointInBox(const glm::vec3& p, const MathBox& box, float t) const {
  return box.min.x - t <= p.x && p.x <= box.max.x + t && box.min.y - t <= p.y && p.y <= box.max.y + t &&
         box.min.z - t <= p.z && p.z <= box.max.z + t;
}

bool HitTestMathService::boxContainsPoint(const MathBox& box, const glm::vec3& point, float tolerance) const {
  return isPointInBox(point, box, tolerance);
}

float HitTestMathService::distanceToPlane(const MathPlane& plane, const glm::vec3& point) const {
  return signedDistance(plane, point);
}

bool HitTestMathService::isPointBelowPlane(const MathPlane& plane, const glm::vec3& point, float tolerance) const {
  return signedDistance(plane, point) <= tolerance;
}

bool HitTestMathService::isPointInsidePlanes(std::span<const MathPlane> planes, const glm::vec3& point,
                                             float tolerance) const {
  // An empty list accepts every point. The comparison is strict, so with a zero tolerance a point
  // on a plane is not inside.
  return std::all_of(planes.begin(), planes.end(),
                     [&](const MathPlane& plane) { return signedDistance(plane, point) + tolerance > 0.0f; });
}

bool HitTestMathService::isPointInFrustum(const MathFrustum& frustum, const glm::vec3& point, float tolerance) const {
  return isPointInsidePlanes(frustum, point, tolerance);
}

glm::vec3 HitTestMathService::intersectPlanes(const MathPlane& a, const MathPlane& b, const MathPlane& c) const {
  // glm takes columns, so the x parts of the three normals come first; each row is then one
  // plane's normal, and the system solved is n.p = -d.
  const glm::mat3 normals(glm::vec3(a.normal.x, b.normal.x, c.normal.x), glm::vec3(a.normal.y, b.normal.y, c.normal.y),
                          glm::vec3(a.normal.z, b.normal.z, c.normal.z));
  const float det = glm::determinant(normals);
  if (det == 0.0f) return glm::vec3(-std::numeric_limits<float>::infinity());
  const glm::vec3 rhs(-a.d, -b.d, -c.d);
  glm::vec3 result;
  for (int i = 0; i < 3; ++i) {
    glm::mat3 m = normals;
    // Replacing column i with the right-hand side gives the numerator for coordinate i. The planes
    // x = 1, y = 2 and z = 3 (d = -1, -2, -3) yield (1, 2, 3).
    m[i] = rhs;
    result[i] = glm::determinant(m) / det;
  }
  return result;
}

bool HitTestMathService::isBoxOutsideFrustum(const MathFrustum& frustum, const MathBox& box) const {
  constexpr float kEpsilon = 1.1920929e-07f;
  for (const MathPlane& plane : frustum) {
    bool allBehind = true;
    // The three low bits of the corner number choose min or max for x, y and z: corner 5 is
    // (max.x, min.y, max.z).
    for (int corner = 0; corner < 8 && allBehind; ++corner) {
      const glm::vec3 p((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                        (corner & 4) ? box.max.z : box.min.z);
      if (signedDistance(plane, p) + kEpsilon > 0.0f) allBehind = false;
    }
    // One plane with all eight corners behind it proves the box outside. A box beyond a frustum
    // corner may be behind no single plane and is then reported as not outside.
    if (allBehind) return true;
  }
  return false;
}

}  // namespace qor::hittest
