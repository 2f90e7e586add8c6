/*
 * Evaluates the ray tracer's two reflection models: a constant diffuse term and a Phong highlight
 * around the mirror direction.
 */
#include "corvalane/raytrace/brdf.h"

#include <cmath>

Color Lambertian::f(const Intersection&, const Vector&, const Vector&) const {
  // The constant is 1/π, so that kd·cd is the reflectance that rho returns.
  return kd * cd * 0.31830987f;
}

Color Lambertian::rho(const Intersection&, const Vector&) const {
  return kd * cd;
}

Color Specular::f(const Intersection& i, const Vector& wo, const Vector& wi) const {
  const Vector& n = i.normal;
  // With n = (0,0,1) and wo = (1,0,1)/√2, r is (−1,0,1)/√2.
  const Vector r = n * (2.0f * n.dot(wo)) - wo;
  const float s = r.dot(wi);
  // Returning black here also keeps pow away from a negative base.
  if (s > 0.0f)
    return ks * cs * std::pow(s, exponent);
  return Color();
}

Color Specular::rho(const Intersection&, const Vector&) const {
  return Color();
}
