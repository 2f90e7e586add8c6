#ifndef CORVALANE_RAYTRACE_SCENE_H_
#define CORVALANE_RAYTRACE_SCENE_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvalane/raytrace/camera.h"
#include "corvalane/raytrace/geometry.h"
#include "corvalane/raytrace/light.h"
#include "corvalane/raytrace/material.h"
#include "corvalane/raytrace/raytrace_types.h"

class Image;

// A scene to render: geometry, materials, point lights, one ambient light
// and a camera. It owns everything it holds. Filled once on one thread
// (parse_scene), then only read, so any number of threads may render it at
// once, each into its own image.
class Scene {
 public:
  Scene() = default;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Appends to the list and enters the geometry in the map under its name,
  // replacing an earlier one of that name there (the list keeps both).
  void add_geometry(std::unique_ptr<Geometry> geometry);
  // Enters the material under name, replacing an earlier one there; the
  // earlier one lives on for the geometry that already uses it.
  void add_material(const std::string& name, std::unique_ptr<Material> material);
  void add_light(std::unique_ptr<PointLight> light);
  // The material of that name, or null.
  const Material* find_material(const std::string& name) const;

  // The colour seen along ray: the nearest hit's material shading, black
  // without a hit or without a material. Of equal hits the earlier geometry
  // wins.
  Color trace(const Ray& ray) const;

  // Resets image to width x height RGB (even for sizes below 1, which then
  // render nothing) and renders one ray per pixel, top row first; each
  // channel is stored as value·255 truncated and clamped to 0..255.
  void render(int width, int height, Image* image) const;

  std::map<std::string, const Geometry*> geometry_by_name;
  std::map<std::string, const Material*> materials;
  std::vector<const Geometry*> geometry;  // in file order
  std::vector<const Light*> lights;       // point lights, in file order
  AmbientLight ambient;
  Camera camera;

 private:
  std::vector<std::unique_ptr<Geometry>> owned_geometry_;
  std::vector<std::unique_ptr<Material>> owned_materials_;
  std::vector<std::unique_ptr<Light>> owned_lights_;
};

namespace raytrace_internal {
// A channel value as the byte a pixel stores: value·255 truncated towards
// zero, clamped to 0..255 (infinities clamp, NaN stores 0).
unsigned char channel_byte(float value);
}  // namespace raytrace_internal

#endif  // CORVALANE_RAYTRACE_SCENE_H_
