#ifndef CORVALANE_RAYTRACE_RAYTRACE_TYPES_H_
#define CORVALANE_RAYTRACE_RAYTRACE_TYPES_H_

#include <cmath>

// The ray tracer's value types, all in single precision.

// Below this a length, a quotient or a ray parameter counts as zero.
constexpr float kRaytraceEpsilon = 1e-8f;

struct Vector {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  float dot(const Vector& b) const { return x * b.x + y * b.y + z * b.z; }
  // (y·b.z − z·b.y, z·b.x − x·b.z, x·b.y − y·b.x)
  Vector cross(const Vector& b) const {
    return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
  }
  // Divides by the length when it exceeds the epsilon; a shorter vector is
  // left as it is.
  Vector& normalize() {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length > kRaytraceEpsilon) {
      x /= length;
      y /= length;
      z /= length;
    }
    return *this;
  }
  Vector operator-() const { return {-x, -y, -z}; }
  Vector operator+(const Vector& b) const { return {x + b.x, y + b.y, z + b.z}; }
  Vector operator-(const Vector& b) const { return {x - b.x, y - b.y, z - b.z}; }
  Vector operator*(float s) const { return {x * s, y * s, z * s}; }
};

struct Point {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  float distance(const Point& p) const {
    const float dx = x - p.x;
    const float dy = y - p.y;
    const float dz = z - p.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  Vector operator-(const Point& b) const { return {x - b.x, y - b.y, z - b.z}; }
  Point operator+(const Vector& v) const { return {x + v.x, y + v.y, z + v.z}; }
};

// Linear intensities; 1.0 is full scale. Not clamped until a pixel is stored.
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;

  Color operator+(const Color& c) const { return {r + c.r, g + c.g, b + c.b}; }
  Color& operator+=(const Color& c) {
    r += c.r;
    g += c.g;
    b += c.b;
    return *this;
  }
  // Component-wise product.
  Color operator*(const Color& c) const { return {r * c.r, g * c.g, b * c.b}; }
  Color operator*(float s) const { return {r * s, g * s, b * s}; }
};

inline Color operator*(float s, const Color& c) {
  return c * s;
}

struct Ray {
  Ray() = default;
  Ray(const Point& ray_origin, const Vector& ray_direction)
      : origin(ray_origin), direction(ray_direction) {}

  Point origin;
  Vector direction;
};

// A 4 x 4 matrix, the identity when made.
struct Matrix {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

class Geometry;
class Scene;

// Where a ray met a geometry.
struct Intersection {
  explicit Intersection(const Scene* hit_scene) : scene(hit_scene) {}

  Point point;
  Vector normal;
  Ray ray;                           // the ray that hit
  const Geometry* object = nullptr;  // what was hit
  const Scene* scene;
};

#endif  // CORVALANE_RAYTRACE_RAYTRACE_TYPES_H_
