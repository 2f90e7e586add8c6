#ifndef CORVALANE_RAYTRACE_CAMERA_H_
#define CORVALANE_RAYTRACE_CAMERA_H_

#include "corvalane/raytrace/raytrace_types.h"

// A pinhole camera at position looking at lookat. u points right, v up and w
// back towards the eye; the view plane lies distance in front of the eye.
class Camera {
 public:
  // w = position − lookat, normalised; u = up × w, normalised; v = w × u.
  // Called once, after position, lookat and up are set.
  void compute_uvw();
  // The normalised direction through the view-plane point (x, y):
  // x·u + y·v − distance·w.
  Vector compute_direction(float x, float y) const;

  Point position;
  Point lookat;
  Vector up;
  Vector u;
  Vector v;
  Vector w;
  float distance = 0.0f;
  float fov = 0.0f;  // full horizontal field of view, degrees
};

#endif  // CORVALANE_RAYTRACE_CAMERA_H_
