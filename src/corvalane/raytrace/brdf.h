#ifndef CORVALANE_RAYTRACE_BRDF_H_
#define CORVALANE_RAYTRACE_BRDF_H_

#include "corvalane/raytrace/raytrace_types.h"

// How a surface reflects light arriving along wi towards wo.
class BRDF {
 public:
  virtual ~BRDF() = default;
  virtual Color f(const Intersection& i, const Vector& wo, const Vector& wi) const = 0;
  // The reflectance under uniform light.
  virtual Color rho(const Intersection& i, const Vector& wo) const = 0;
};

// Perfectly diffuse: kd·cd/π in every direction.
class Lambertian : public BRDF {
 public:
  Color f(const Intersection& i, const Vector& wo, const Vector& wi) const override;
  Color rho(const Intersection& i, const Vector& wo) const override;

  float kd = 0.0f;
  Color cd;
};

// Phong's highlight: ks·cs·(r·wi)^exponent, r being wo reflected about the
// normal; nothing where r·wi is not positive.
class Specular : public BRDF {
 public:
  Color f(const Intersection& i, const Vector& wo, const Vector& wi) const override;
  // Always black: the highlight adds nothing under uniform light.
  Color rho(const Intersection& i, const Vector& wo) const override;

  float ks = 0.0f;
  Color cs;
  float exponent = 0.0f;
};

#endif  // CORVALANE_RAYTRACE_BRDF_H_
