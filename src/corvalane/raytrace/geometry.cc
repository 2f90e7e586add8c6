/*
 * Ray tests for planes and spheres. Each intersect runs the same parameter test as intersect_p,
 * then fills the Intersection with the hit point, normal, ray and object. Every test accepts only
 * t above kRaytraceEpsilon, so hits at or behind the ray origin are rejected.
 */
#include "corvalane/raytrace/geometry.h"

#include <cmath>

bool Plane::intersect(const Ray& ray, float* t, Intersection* out) const {
  if (!intersect_p(ray, t))
    return false;
  out->point = ray.origin + ray.direction * *t;
  out->normal = normal;
  out->ray = ray;
  out->object = this;
  return true;
}

bool Plane::intersect_p(const Ray& ray, float* t) const {
  // A ray parallel to the plane gives an infinite or undefined quotient,
  // which the same test turns away.
  const float hit = (point - ray.origin).dot(normal) / ray.direction.dot(normal);
  *t = hit;
  // Example: point (0,0,0), normal (0,1,0), origin (0,2,0), direction (0,−1,0): −2 / −1 gives t =
  // 2. A NaN quotient fails this comparison too.
  return hit > kRaytraceEpsilon;
}

namespace {

// The smallest root above the epsilon of |origin + t·d − center| = radius.
bool sphere_hit(const Sphere& sphere, const Ray& ray, float* t) {
  const Vector oc = ray.origin - sphere.center;
  const Vector& d = ray.direction;
  const float a = d.dot(d);
  const float b = 2.0f * oc.dot(d);
  const float c = oc.dot(oc) - sphere.radius * sphere.radius;
  const float disc = b * b - 4.0f * a * c;
  // Written as a negated >= so that a NaN discriminant is also rejected.
  if (!(disc >= 0.0f))
    return false;
  const float e = std::sqrt(disc);
  // The smaller root comes first because a > 0 for a nonzero direction. This gives the near side
  // when the sphere lies ahead.
  float root = (-b - e) / (2.0f * a);
  if (root > kRaytraceEpsilon) {
    *t = root;
    return true;
  }
  // The far root is used when the near one is behind the origin, that is, when the ray starts
  // inside the sphere.
  root = (-b + e) / (2.0f * a);
  if (root > kRaytraceEpsilon) {
    *t = root;
    return true;
  }
  return false;
}

}  // namespace

bool Sphere::intersect(const Ray& ray, float* t, Intersection* out) const {
  if (!sphere_hit(*this, ray, t))
    return false;
  const Vector oc = ray.origin - center;
  // origin + t·d − center has length radius, and it points outward even for a hit from inside.
  Vector normal = oc + ray.direction * *t;
  // A zero-radius sphere yields a near-zero normal, which is left unnormalised.
  if (normal.dot(normal) > kRaytraceEpsilon * kRaytraceEpsilon)
    normal.normalize();
  out->point = ray.origin + ray.direction * *t;
  out->normal = normal;
  out->ray = ray;
  out->object = this;
  return true;
}

bool Sphere::intersect_p(const Ray& ray, float* t) const {
  return sphere_hit(*this, ray, t);
}
