/*
 * Owns and renders the scene. The add_* methods move each object into a private owning vector and
 * keep raw pointers in the public lists and maps that tracing reads. render maps each pixel to a
 * view-plane point and traces one ray through it. trace keeps the nearest hit over all geometry
 * and asks its material to shade it. channel_byte turns each colour channel into the stored byte.
 */
#include "corvalane/raytrace/scene.h"

#include <algorithm>
#include <cmath>

#include "base/image.h"

void Scene::add_geometry(std::unique_ptr<Geometry> item) {
  geometry.push_back(item.get());
  geometry_by_name[item->name] = item.get();
  owned_geometry_.push_back(std::move(item));
}

void Scene::add_material(const std::string& name, std::unique_ptr<Material> material) {
  materials[name] = material.get();
  owned_materials_.push_back(std::move(material));
}

void Scene::add_light(std::unique_ptr<PointLight> light) {
  lights.push_back(light.get());
  owned_lights_.push_back(std::move(light));
}

const Material* Scene::find_material(const std::string& name) const {
  const auto it = materials.find(name);
  return it == materials.end() ? nullptr : it->second;
}

Color Scene::trace(const Ray& ray) const {
  Intersection best(this);
  int hits = 0;
  float tmin = 0.0f;
  const Geometry* hit = nullptr;
  for (const Geometry* item : geometry) {
    Intersection tmp(this);
    float t = 0.0f;
    if (item->intersect(ray, &t, &tmp)) {
      // The first hit is taken whatever tmin holds; later hits must be strictly nearer.
      if (hits == 0 || t < tmin) {
        best = tmp;
        tmin = t;
        hit = item;
      }
      ++hits;
    }
  }
  // hit is non-null whenever hits > 0, so the material check is reached only with a geometry.
  if (hits == 0 || hit->material == nullptr)
    return Color();
  return hit->material->shade(best);
}

void Scene::render(int width, int height, Image* image) const {
  image->reset(static_cast<uint32_t>(std::max(width, 0)),
               static_cast<uint32_t>(std::max(height, 0)), 3);
  if (height < 1 || width < 1)
    return;
  // Half the field of view in radians is fov·π/360.
  const float s =
      2.0f * camera.distance * std::tan(camera.fov * 0.008726646f) / static_cast<float>(width);
  unsigned char* pixels = image->data();
  const uint32_t stride = image->width() * image->channels();
  for (int r = 0; r < height; ++r) {
    // Rows are centred on the view axis with the top row positive. For height 3, r = 0 gives y =
    // s, r = 1 gives 0 and r = 2 gives −s.
    const float y = s * (static_cast<float>(height - 1) * 0.5f - static_cast<float>(r));
    unsigned char* row = pixels + static_cast<size_t>(r) * stride;
    for (int c = 0; c < width; ++c) {
      // For width 200 and s = 0.01, c = 0 gives x = −0.995 and c = 199 gives 0.995.
      const float x = s * (static_cast<float>(c) - static_cast<float>(width - 1) * 0.5f);
      const Color color = trace(Ray(camera.position, camera.compute_direction(x, y)));
      unsigned char* pixel = row + static_cast<size_t>(c) * 3;
      pixel[0] = raytrace_internal::channel_byte(color.r);
      pixel[1] = raytrace_internal::channel_byte(color.g);
      pixel[2] = raytrace_internal::channel_byte(color.b);
    }
  }
}

namespace raytrace_internal {

unsigned char channel_byte(float value) {
  const float scaled = value * 255.0f;
  // Compared before converting: a value beyond int's range (or NaN) has no
  // defined conversion.
  if (!(scaled > 0.0f))
    return 0;
  if (scaled >= 255.0f)
    return 255;
  // Example: 0.5 scales to 127.5 and truncates to 127.
  return static_cast<unsigned char>(static_cast<int>(scaled));
}

}  // namespace raytrace_internal
