// Intersection and containment tests of rectangles, quads, boxes, spheres,
// rays, triangles, planes and frustums. Stateless; the engine's hit test
// uses overlapsQuad for rubber bands.
#pragma once

#include <array>
#include <span>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/service.h"

namespace qor::hittest {

// The tests expect left <= right and top <= bottom; with the sides swapped no point is contained.
// Callers with a rectangle dragged backwards must order it first or pass it as a quad.
struct MathRect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};
// Four corners; only x and y are read.
using MathQuad = std::array<glm::vec4, 4>;
// Each component of min must not exceed the same one of max. The default is the single point at
// the origin.
struct MathBox {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
};
struct MathSphere {
  glm::vec3 centre{0.0f};
  float radius = 0.0f;
};
// The direction must be set, since its default is zero. The box and triangle tests accept any
// length, isPointNearRay normalises it itself, and intersectsRaySphere needs a unit vector.
struct MathRay {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f};
};
using MathTriangle = std::array<glm::vec3, 3>;
// Signed distance of p: (n.p + d) / |n|, positive on the normal's side.
struct MathPlane {
  // Any length but zero will do; the default must be replaced before a distance is taken.
  glm::vec3 normal{0.0f};
  float d = 0.0f;
};
using MathFrustum = std::array<MathPlane, 6>;

// Callers fetch this interface from the service registry, as the hit test system does, and so do
// not depend on the implementing class.
class IHitTestMathService : public core::Service<IHitTestMathService> {
 public:
  virtual bool containsPoint(const MathRect& rect, const glm::vec2& point) const = 0;
  virtual bool intersectsRayBox(const MathRay& ray, const MathBox& box) const = 0;
  // The tolerance is compared with the determinant, which grows with the triangle's edges and the
  // direction's length, so it is not a distance.
  virtual bool intersectsRayTriangle(const MathRay& ray, const MathTriangle& triangle, float tolerance) const = 0;
  virtual bool intersectsRaySphere(const MathRay& ray, const MathSphere& sphere) const = 0;
  virtual bool isPointNearRay(const MathRay& ray, const glm::vec3& point, float tolerance) const = 0;
  virtual bool overlapsBoxRect(const MathRect& rect, const MathBox& box) const = 0;
  virtual bool overlapsQuad(const MathRect& rect, const MathQuad& quad, float tolerance) const = 0;
  // The tolerance lengthens the radius, and a point exactly on the enlarged surface is inside.
  virtual bool isPointInSphere(const glm::vec3& point, const MathSphere& sphere, float tolerance) const = 0;
  // The tolerance moves each face outwards: with 0.5, a box from 0 to 1 accepts coordinates from
  // -0.5 to 1.5, both ends included.
  virtual bool isPointInBox(const glm::vec3& point, const MathBox& box, float tolerance) const = 0;
  virtual bool boxContainsPoint(const MathBox& box, const glm::vec3& point, float tolerance) const = 0;
  virtual float distanceToPlane(const MathPlane& plane, const glm::vec3& point) const = 0;
  // A point above the plane by no more than the tolerance still counts as below, as does one on
  // the plane.
  virtual bool isPointBelowPlane(const MathPlane& plane, const glm::vec3& point, float tolerance) const = 0;
  // Normals must point inwards, because a point is kept on the side they point to. The tolerance
  // admits points slightly behind a plane.
  virtual bool isPointInsidePlanes(std::span<const MathPlane> planes, const glm::vec3& point,
                                   float tolerance) const = 0;
  virtual bool isPointInFrustum(const MathFrustum& frustum, const glm::vec3& point, float tolerance) const = 0;
  // Cramer's rule; three negative infinities when the normals are dependent.
  virtual glm::vec3 intersectPlanes(const MathPlane& a, const MathPlane& b, const MathPlane& c) const = 0;
  // True is certain, false is not: use it to discard boxes, not to prove that one is visible.
  virtual bool isBoxOutsideFrustum(const MathFrustum& frustum, const MathBox& box) const = 0;
};

// It has no fields, so one instance can serve every caller.
class HitTestMathService final : public IHitTestMathService {
 public:
  bool containsPoint(const MathRect& rect, const glm::vec2& point) const override;
  bool intersectsRayBox(const MathRay& ray, const MathBox& box) const override;
  bool intersectsRayTriangle(const MathRay& ray, const MathTriangle& triangle, float tolerance) const override;
  bool intersectsRaySphere(const MathRay& ray, const MathSphere& sphere) const override;
  bool isPointNearRay(const MathRay& ray, const glm::vec3& point, float tolerance) const override;
  bool overlapsBoxRect(const MathRect& rect, const MathBox& box) const override;
  // Bounding test, then separating axes along the rectangle's and the
  // quad's edges; touching counts as overlap. The tolerance is not used.
  bool overlapsQuad(const MathRect& rect, const MathQuad& quad, float tolerance) const override;
  bool isPointInSphere(const glm::vec3& point, const MathSphere& sphere, float tolerance) const override;
  bool isPointInBox(const glm::vec3& point, const MathBox& box, float tolerance) const override;
  // The same test as isPointInBox, with the box given first.
  bool boxContainsPoint(const MathBox& box, const glm::vec3& point, float tolerance) const override;
  float distanceToPlane(const MathPlane& plane, const glm::vec3& point) const override;
  bool isPointBelowPlane(const MathPlane& plane, const glm::vec3& point, float tolerance) const override;
  bool isPointInsidePlanes(std::span<const MathPlane> planes, const glm::vec3& point, float tolerance) const override;
  bool isPointInFrustum(const MathFrustum& frustum, const glm::vec3& point, float tolerance) const override;
  glm::vec3 intersectPlanes(const MathPlane& a, const MathPlane& b, const MathPlane& c) const override;
  bool isBoxOutsideFrustum(const MathFrustum& frustum, const MathBox& box) const override;
};

}  // namespace qor::hittest
