/*
 * Reads a JSON scene description with jansson into a Scene. parse_scene parses the whole text,
 * walks the "scene" array and dispatches each object by its "type" string to a handler from
 * kHandlers. Handlers read keys through the read_* wrappers. Each wrapper calls an extract_*
 * function that logs the exact fault, then logs a second line naming the key. Lights, materials
 * and geometry are built apart and passed to the Scene only after every key is read; camera and
 * ambient fields are written into the scene directly. Geometry resolves its material name at the
 * moment it is read.
 */
#include "corvalane/raytrace/scene_parser.h"

#include <jansson.h>

#include <memory>
#include <string>

#include "base/logging.h"
#include "corvalane/raytrace/scene.h"

namespace {

// Releases the parsed tree through json_decref. Values from json_object_get and json_array_get are
// borrowed from that tree and are never released on their own.
struct JsonDeleter {
  void operator()(json_t* json) const { json_decref(json); }
};

// Each reading function logs its own line and returns whether it read.

bool extract_tuple(json_t* object, const char* key, unsigned long count, float* out) {
  // Checked first so that a non-object is reported as such; json_object_get would otherwise return
  // NULL and look like a missing key.
  if (!json_is_object(object)) {
    CV_LOG(kError) << "JSON value is not an object.";
    return false;
  }
  json_t* array = json_object_get(object, key);
  // json_is_array is false for NULL, so a missing key and a wrong type share this branch.
  if (!json_is_array(array)) {
    CV_LOG(kError) << "JSON key '" << key << "' doesn't exist or is not an array.";
    return false;
  }
  // The size must match exactly; a four-element position is rejected, not truncated.
  if (json_array_size(array) != count) {
    CV_LOG(kError) << "JSON array '" << key << "' is the wrong size.";
    return false;
  }
  // out is filled element by element, so a failure partway leaves earlier slots written. The
  // read_* callers therefore pass a local array.
  for (unsigned long i = 0; i < count; ++i) {
    json_t* element = json_array_get(array, i);
    if (!json_is_number(element)) {
      CV_LOG(kError) << "JSON array element '" << i << "' does not exist or is not a number.";
      return false;
    }
    // json_is_number accepts both integers and reals, and json_number_value returns either as a
    // double, narrowed here to float.
    out[i] = static_cast<float>(json_number_value(element));
  }
  return true;
}

bool extract_number(json_t* object, const char* key, float* out) {
  if (!json_is_object(object)) {
    CV_LOG(kError) << "JSON value is not an object.";
    return false;
  }
  json_t* value = json_object_get(object, key);
  // *out is written only after this check passes, so a failed read leaves it unchanged.
  if (!json_is_number(value)) {
    CV_LOG(kError) << "JSON key '" << key << "' doesn't exist or is not a number.";
    return false;
  }
  *out = static_cast<float>(json_number_value(value));
  return true;
}

bool extract_string(json_t* object, const char* key, std::string* out) {
  if (!json_is_object(object)) {
    CV_LOG(kError) << "JSON value is not an object.";
    return false;
  }
  json_t* value = json_object_get(object, key);
  if (!json_is_string(value)) {
    CV_LOG(kError) << "JSON key '" << key << "' doesn't exist or is not a string.";
    return false;
  }
  const char* text = json_string_value(value);
  if (text == nullptr) {
    CV_LOG(kError) << "json_string_value() for '" << key << "' returned NULL.";
    return false;
  }
  // Copying by length keeps any embedded NUL characters that a plain C-string copy would cut off.
  out->assign(text, json_string_length(value));
  return true;
}

// The handler's own line after a reading function's: prefix, key, "'.".
bool fail(const char* prefix, const char* key) {
  // Example: a failed "lookat" read logs Error reading point 'lookat'. after the extract
  // function's own line.
  CV_LOG(kError) << prefix << key << "'.";
  return false;
}

// Each prefix ends with an opening quote that fail closes after the key.
constexpr const char* kPoint = "Error reading point '";
constexpr const char* kVector = "Error reading vector '";
constexpr const char* kColor = "Error reading color '";
// Numbers report as strings too: the log texts are kept as they are.
constexpr const char* kString = "Error reading string '";

// The destination is assigned only after all three numbers are read, so a failed read leaves it as
// it was.
bool read_point(json_t* object, const char* key, Point* out) {
  float v[3];
  if (!extract_tuple(object, key, 3, v))
    return fail(kPoint, key);
  *out = {v[0], v[1], v[2]};
  return true;
}

bool read_vector(json_t* object, const char* key, Vector* out) {
  float v[3];
  if (!extract_tuple(object, key, 3, v))
    return fail(kVector, key);
  *out = {v[0], v[1], v[2]};
  return true;
}

bool read_color(json_t* object, const char* key, Color* out) {
  float v[3];
  if (!extract_tuple(object, key, 3, v))
    return fail(kColor, key);
  *out = {v[0], v[1], v[2]};
  return true;
}

bool read_number(json_t* object, const char* key, float* out) {
  if (!extract_number(object, key, out))
    return fail(kString, key);
  return true;
}

bool read_string(json_t* object, const char* key, std::string* out) {
  if (!extract_string(object, key, out))
    return fail(kString, key);
  return true;
}

// Camera and ambient values are stored as soon as each is read.
bool handle_camera(json_t* object, Scene* scene) {
  // Fields are stored in this order as each read succeeds. If "distance" fails, position, lookat
  // and up are already replaced while distance and fov keep their old values, and u, v, w are not
  // recomputed.
  Camera& camera = scene->camera;
  if (!read_point(object, "position", &camera.position) ||
      !read_point(object, "lookat", &camera.lookat) || !read_vector(object, "up", &camera.up) ||
      !read_number(object, "distance", &camera.distance) ||
      !read_number(object, "fov", &camera.fov)) {
    return false;
  }
  // The basis is rebuilt only after all five values are read.
  camera.compute_uvw();
  return true;
}

// The && short-circuits, so the colour may already be stored when "ls" fails.
bool handle_ambient_light(json_t* object, Scene* scene) {
  return read_color(object, "color", &scene->ambient.color) &&
         read_number(object, "ls", &scene->ambient.ls);
}

// Built apart from the scene; on failure the unique_ptr frees it and the scene is unchanged.
bool handle_point_light(json_t* object, Scene* scene) {
  auto light = std::make_unique<PointLight>();
  if (!read_point(object, "position", &light->position) ||
      !read_color(object, "color", &light->color) || !read_number(object, "ls", &light->ls)) {
    return false;
  }
  scene->add_light(std::move(light));
  return true;
}

// ka and kd share the diffuse colour cd: the ambient BRDF gets ka and the diffuse BRDF gets kd.
bool handle_matte_material(json_t* object, Scene* scene) {
  Color cd;
  float ka = 0.0f;
  float kd = 0.0f;
  std::string name;
  // The || short-circuits, so only the first missing or malformed key is logged.
  if (!read_color(object, "cd", &cd) || !read_number(object, "ka", &ka) ||
      !read_number(object, "kd", &kd) || !read_string(object, "name", &name)) {
    return false;
  }
  auto material = std::make_unique<MatteMaterial>();
  material->ambient_brdf.kd = ka;
  material->ambient_brdf.cd = cd;
  material->diffuse_brdf.kd = kd;
  material->diffuse_brdf.cd = cd;
  scene->add_material(name, std::move(material));
  return true;
}

// Same as the matte handler, plus a specular BRDF built from ks, cs and exponent.
bool handle_phong_material(json_t* object, Scene* scene) {
  Color cd;
  Color cs;
  float ka = 0.0f;
  float kd = 0.0f;
  float ks = 0.0f;
  float exponent = 0.0f;
  std::string name;
  if (!read_color(object, "cd", &cd) || !read_color(object, "cs", &cs) ||
      !read_number(object, "ka", &ka) || !read_number(object, "kd", &kd) ||
      !read_number(object, "ks", &ks) || !read_number(object, "exponent", &exponent) ||
      !read_string(object, "name", &name)) {
    return false;
  }
  auto material = std::make_unique<PhongMaterial>();
  material->ambient_brdf.kd = ka;
  material->ambient_brdf.cd = cd;
  material->diffuse_brdf.kd = kd;
  material->diffuse_brdf.cd = cd;
  material->specular_brdf.ks = ks;
  material->specular_brdf.cs = cs;
  material->specular_brdf.exponent = exponent;
  scene->add_material(name, std::move(material));
  return true;
}

// Reads the name and the material, which must already be defined to be found.
bool handle_geometry(json_t* object, Scene* scene, Geometry* geometry) {
  // The name is read first; if it fails, nothing else is read.
  if (!read_string(object, "name", &geometry->name))
    return false;
  std::string material;
  if (!read_string(object, "material", &material))
    return false;
  // A material defined later in the file is not found here and leaves the pointer null.
  geometry->material = scene->find_material(material);
  return true;
}

// The plane's point comes from the key "position".
bool handle_plane(json_t* object, Scene* scene) {
  auto plane = std::make_unique<Plane>();
  if (!handle_geometry(object, scene, plane.get()) ||
      !read_point(object, "position", &plane->point) ||
      !read_vector(object, "normal", &plane->normal)) {
    return false;
  }
  scene->add_geometry(std::move(plane));
  return true;
}

// Keys are read in the order name, material, radius, center, which is the order in which failures
// are reported.
bool handle_sphere(json_t* object, Scene* scene) {
  auto sphere = std::make_unique<Sphere>();
  if (!handle_geometry(object, scene, sphere.get()) ||
      !read_number(object, "radius", &sphere->radius) ||
      !read_point(object, "center", &sphere->center)) {
    return false;
  }
  scene->add_geometry(std::move(sphere));
  return true;
}

// Read and checked, then dropped: the renderer places geometry directly.
bool handle_translate(json_t* object, Scene*) {
  // Only the key's presence and shape are checked; the vector is discarded on success.
  Vector distance;
  return read_vector(object, "distance", &distance);
}

struct Handler {
  const char* type;
  bool (*handle)(json_t* object, Scene* scene);
};

// Maps each accepted "type" string to its handler; the strings are all distinct.
constexpr Handler kHandlers[] = {
    {"camera", &handle_camera},
    {"ambient light", &handle_ambient_light},
    {"point light", &handle_point_light},
    {"matte material", &handle_matte_material},
    {"phong material", &handle_phong_material},
    {"plane", &handle_plane},
    {"sphere", &handle_sphere},
    {"translate", &handle_translate},
};

}  // namespace

// json_loads takes the C string, so parsing ends at the first NUL in text.
bool parse_scene(const std::string& text, Scene* scene) {
  json_error_t error;
  std::unique_ptr<json_t, JsonDeleter> root(json_loads(text.c_str(), 0, &error));
  if (root == nullptr) {
    CV_LOG(kError) << "json_loads() error: " << error.text;
    return false;
  }
  json_t* objects = json_object_get(root.get(), "scene");
  // A root that is not an object also lands here, since json_object_get returns NULL for it; this
  // case is not logged.
  if (!json_is_array(objects))
    return false;
  for (size_t i = 0; i < json_array_size(objects); ++i) {
    json_t* object = json_array_get(objects, i);
    const json_t* type = json_object_get(object, "type");
    // The "type" lookup before the object check is harmless because json_object_get returns NULL
    // for a non-object.
    if (!json_is_object(object) || !json_is_string(type))
      return false;
    const std::string name(json_string_value(type), json_string_length(type));
    const Handler* handler = nullptr;
    // A linear scan over the eight entries; since the types are distinct, at most one matches.
    for (const Handler& candidate : kHandlers) {
      if (name == candidate.type)
        handler = &candidate;
    }
    if (handler == nullptr) {
      CV_LOG(kWarning) << "Type '" << name << "' is not handled.";
      continue;
    }
    // A handler that fails has logged both lines; the object is skipped.
    (void)handler->handle(object, scene);
  }
  // Returns true even when every object was skipped as unknown or malformed.
  return true;
}
