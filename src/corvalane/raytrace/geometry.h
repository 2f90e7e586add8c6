#ifndef CORVALANE_RAYTRACE_GEOMETRY_H_
#define CORVALANE_RAYTRACE_GEOMETRY_H_

#include <string>

#include "corvalane/raytrace/raytrace_types.h"

class Material;

// A surface of the scene. Only read while rendering.
class Geometry {
 public:
  virtual ~Geometry() = default;
  // Whether the ray meets the surface at a parameter above the epsilon;
  // writes the nearest such parameter to *t and fills *out.
  virtual bool intersect(const Ray& ray, float* t, Intersection* out) const = 0;
  // The same test, writing only *t.
  virtual bool intersect_p(const Ray& ray, float* t) const = 0;

  std::string name;
  // Borrowed from the scene's materials; null when the scene named a
  // material it did not define (the surface then shows black).
  const Material* material = nullptr;
  // Kept in the scene model for placing geometry; no operation reads them.
  Matrix transforms[4];
};

// The plane through point with the given normal, used as stored (neither
// normalised nor turned towards the ray).
class Plane : public Geometry {
 public:
  bool intersect(const Ray& ray, float* t, Intersection* out) const override;
  bool intersect_p(const Ray& ray, float* t) const override;

  Point point;
  Vector normal;
};

// From inside, a ray meets the far side.
class Sphere : public Geometry {
 public:
  bool intersect(const Ray& ray, float* t, Intersection* out) const override;
  bool intersect_p(const Ray& ray, float* t) const override;

  Point center;
  float radius = 0.0f;
};

#endif  // CORVALANE_RAYTRACE_GEOMETRY_H_
