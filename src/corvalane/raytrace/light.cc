#include "corvalane/raytrace/light.h"

#include "corvalane/raytrace/geometry.h"
#include "corvalane/raytrace/scene.h"

Vector PointLight::direction(const Intersection& i) const {
  Vector d = position - i.point;
  if (d.dot(d) > kRaytraceEpsilon * kRaytraceEpsilon)
    d.normalize();
  return d;
}

bool PointLight::in_shadow(const Ray&, const Intersection& i) const {
  const Ray own(i.point, direction(i));
  const float d = position.distance(i.point);
  float t = 0.0f;
  for (const Geometry* geometry : i.scene->geometry) {
    // Only the object that was hit is skipped: the ray starts on its surface.
    if (geometry == i.object)
      continue;
    if (geometry->intersect_p(own, &t) && t < d)
      return true;
  }
  return false;
}
