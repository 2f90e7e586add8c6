#ifndef CORVALANE_RAYTRACE_SCENE_PARSER_H_
#define CORVALANE_RAYTRACE_SCENE_PARSER_H_

#include <string>

class Scene;

// Fills scene from a scene file: {"scene": [object, ...]}, each object with a
// "type" ("camera", "ambient light", "point light", "matte material",
// "phong material", "plane", "sphere", "translate") and the keys of its type,
// applied in order. Materials are looked up by name when a geometry is read,
// so they must come first.
//
// Returns false, with the objects before the fault applied, when the text is
// not JSON (logged at ERROR), "scene" is missing or not an array, or an
// element is not an object with a string "type". An object of another type is
// logged at WARNING and skipped; an object with a missing or malformed key
// logs two ERROR lines and is skipped, keeping the camera and ambient values
// it had already stored. Never throws.
[[nodiscard]] bool parse_scene(const std::string& text, Scene* scene);

#endif  // CORVALANE_RAYTRACE_SCENE_PARSER_H_
