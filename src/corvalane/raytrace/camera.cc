/*
 * Builds the camera's basis vectors and turns view-plane points into normalised ray directions
 * from the eye.
 */
#include "corvalane/raytrace/camera.h"

void Camera::compute_uvw() {
  w = position - lookat;
  w.normalize();
  u = up.cross(w);
  u.normalize();
  v = w.cross(u);
}

Vector Camera::compute_direction(float x, float y) const {
  Vector direction = u * x + v * y - w * distance;
  return direction.normalize();
}
