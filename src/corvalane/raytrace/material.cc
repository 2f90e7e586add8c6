/*
 * Shades a hit as the ambient BRDF's reflectance times the scene's ambient light. For each light
 * on the lit side (n·wi > 0), it adds n·wi times the BRDF value times the light's radiance. The
 * matte version first drops each light whose in_shadow reports a blocker; the Phong version adds
 * the specular term with no shadow test.
 */
#include "corvalane/raytrace/material.h"

#include "corvalane/raytrace/light.h"
#include "corvalane/raytrace/scene.h"

Color MatteMaterial::shade(const Intersection& i) const {
  const Vector wo = -i.ray.direction;
  Color color = ambient_brdf.rho(i, wo) * i.scene->ambient.L(i);
  for (const Light* light : i.scene->lights) {
    const Vector wi = light->direction(i);
    const Ray shadow(i.point, -wi);
    if (light->in_shadow(shadow, i))
      continue;
    const float ndotwi = i.normal.dot(wi);
    if (ndotwi > 0.0f)
      color += ndotwi * (diffuse_brdf.f(i, wo, wi) * light->L(i));
  }
  return color;
}

Color PhongMaterial::shade(const Intersection& i) const {
  const Vector wo = -i.ray.direction;
  Color color = ambient_brdf.rho(i, wo) * i.scene->ambient.L(i);
  for (const Light* light : i.scene->lights) {
    const Vector wi = light->direction(i);
    const float ndotwi = i.normal.dot(wi);
    if (ndotwi > 0.0f) {
      color += ndotwi * ((diffuse_brdf.f(i, wo, wi) + specular_brdf.f(i, wo, wi)) * light->L(i));
    }
  }
  return color;
}
