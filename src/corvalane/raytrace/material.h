#ifndef CORVALANE_RAYTRACE_MATERIAL_H_
#define CORVALANE_RAYTRACE_MATERIAL_H_

#include "corvalane/raytrace/brdf.h"
#include "corvalane/raytrace/raytrace_types.h"

// The colour a surface shows at a hit, from the scene's lights. Owns its
// BRDFs. Only read while rendering, so many threads may shade at once.
class Material {
 public:
  virtual ~Material() = default;
  virtual Color shade(const Intersection& i) const = 0;
};

// Ambient plus Lambertian diffuse light from every point light that reaches
// the surface (shadows are tested).
class MatteMaterial : public Material {
 public:
  Color shade(const Intersection& i) const override;

  Lambertian ambient_brdf;
  Lambertian diffuse_brdf;
};

// Ambient plus diffuse and Phong highlight from every point light, with no
// shadow test.
class PhongMaterial : public Material {
 public:
  Color shade(const Intersection& i) const override;

  Lambertian ambient_brdf;
  Lambertian diffuse_brdf;
  Specular specular_brdf;
};

#endif  // CORVALANE_RAYTRACE_MATERIAL_H_
