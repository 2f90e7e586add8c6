#ifndef CORVALANE_RAYTRACE_LIGHT_H_
#define CORVALANE_RAYTRACE_LIGHT_H_

#include "corvalane/raytrace/raytrace_types.h"

// A source of light. Only read while rendering.
class Light {
 public:
  virtual ~Light() = default;
  // From the hit towards the light.
  virtual Vector direction(const Intersection& i) const = 0;
  // The light arriving at the hit.
  virtual Color L(const Intersection& i) const = 0;
  virtual bool in_shadow(const Ray& ray, const Intersection& i) const = 0;
};

// Light from everywhere: ls·color, never shadowed, no direction.
class AmbientLight : public Light {
 public:
  Vector direction(const Intersection& i) const override { return Vector(); }
  Color L(const Intersection& i) const override { return ls * color; }
  bool in_shadow(const Ray& ray, const Intersection& i) const override { return false; }

  float ls = 0.0f;
  Color color;
};

// Light from one point, ls·color with no fall-off over distance.
class PointLight : public Light {
 public:
  Vector direction(const Intersection& i) const override;
  Color L(const Intersection& i) const override { return ls * color; }
  // Whether any geometry but the one hit lies between the hit and the light.
  // The ray argument is not used: the light casts its own ray from the hit.
  bool in_shadow(const Ray& ray, const Intersection& i) const override;

  Point position;
  float ls = 0.0f;
  Color color;
};

#endif  // CORVALANE_RAYTRACE_LIGHT_H_
