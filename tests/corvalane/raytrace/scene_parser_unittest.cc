/*
 * Tests parse_scene, which reads JSON scene text into a Scene, by capturing stderr around each
 * call so that the log lines can be checked along with the returned bool. Objects sit in one
 * top-level "scene" array. Bad objects are skipped with a logged reason, and structural faults end
 * the parse early. Materials are looked up by name at the moment a geometry is read. A fuzz test
 * mutates a workload asset and renders whatever each parse leaves behind.
 */
#include "corvalane/raytrace/scene_parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "base/image.h"
#include "corvalane/raytrace/scene.h"

namespace {

// The parser's result together with everything written to stderr during the call.
struct Parsed {
  bool ok;
  std::string log;
};

// Capture starts before parse_scene runs and stops when the text is collected, so log holds
// exactly the lines that one parse wrote.
Parsed parse(const std::string& text, Scene* scene) {
  testing::internal::CaptureStderr();
  const bool ok = parse_scene(text, scene);
  return {ok, testing::internal::GetCapturedStderr()};
}

// Wraps comma-separated object texts in the top-level array, e.g. scene_text("{}") gives {"scene":
// [{}]}.
std::string scene_text(const std::string& objects) {
  return "{\"scene\": [" + objects + "]}";
}

// A valid matte material named "m". Its "ka" lands in ambient_brdf.kd and its "kd" in
// diffuse_brdf.kd, as the checks in EveryTypeIsRead show.
constexpr const char* kMatte =
    R"({"type": "matte material", "name": "m", "cd": [1, 0.5, 0], "ka": 0.25, "kd": 2})";

// An empty array is a success that logs nothing and adds nothing.
TEST(SceneParserTest, EmptyListGivesAnEmptyScene) {
  Scene scene;
  const Parsed parsed = parse(R"({"scene": []})", &scene);
  EXPECT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.log, "");
  EXPECT_TRUE(scene.geometry.empty());
  EXPECT_TRUE(scene.lights.empty());
  EXPECT_TRUE(scene.materials.empty());
}

TEST(SceneParserTest, EveryTypeIsRead) {
  Scene scene;
  const Parsed parsed = parse(
      scene_text(R"({"type": "camera", "position": [0, 0, 5], "lookat": [0, 0, 0], "up": [0, 1, 0],
                     "distance": 2, "fov": 60},
                    {"type": "ambient light", "color": [1, 1, 0.5], "ls": 0.5},
                    {"type": "point light", "position": [1, 2, 3], "color": [1, 1, 1], "ls": 3},
                    )" +
                 std::string(kMatte) + R"(,
                    {"type": "phong material", "name": "p", "cd": [1, 1, 1], "cs": [0, 1, 0],
                     "ka": 0.1, "kd": 0.2, "ks": 0.3, "exponent": 12},
                    {"type": "plane", "name": "floor", "material": "m", "position": [0, -1, 0],
                     "normal": [0, 1, 0], "ignored": true},
                    {"type": "sphere", "name": "ball", "material": "p", "radius": 2,
                     "center": [0, 1, 0]},
                    {"type": "translate", "distance": [1, 1, 1]})"),
      &scene);
  // The unknown "ignored" key on the plane neither fails the parse nor writes a log line.
  EXPECT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.log, "");
  EXPECT_FLOAT_EQ(scene.camera.distance, 2.0f);
  EXPECT_FLOAT_EQ(scene.camera.fov, 60.0f);
  // With the eye at (0, 0, 5) and lookat at the origin, w points from lookat toward the eye, which
  // is +z.
  EXPECT_FLOAT_EQ(scene.camera.w.z, 1.0f);  // the basis was computed
  EXPECT_FLOAT_EQ(scene.ambient.ls, 0.5f);
  EXPECT_FLOAT_EQ(scene.ambient.color.b, 0.5f);
  // The ambient light fills scene.ambient rather than joining the list, so only the point light
  // counts here.
  ASSERT_EQ(scene.lights.size(), 1u);
  // The translate object is accepted but adds no geometry, so only the plane and the sphere are
  // listed.
  ASSERT_EQ(scene.geometry.size(), 2u);
  const auto* floor = dynamic_cast<const Plane*>(scene.geometry[0]);
  ASSERT_NE(floor, nullptr);
  EXPECT_EQ(floor->name, "floor");
  EXPECT_FLOAT_EQ(floor->point.y, -1.0f);
  const auto* matte = dynamic_cast<const MatteMaterial*>(floor->material);
  ASSERT_NE(matte, nullptr);
  EXPECT_FLOAT_EQ(matte->ambient_brdf.kd, 0.25f);
  EXPECT_FLOAT_EQ(matte->diffuse_brdf.kd, 2.0f);
  EXPECT_FLOAT_EQ(matte->diffuse_brdf.cd.g, 0.5f);
  const auto* ball = dynamic_cast<const Sphere*>(scene.geometry[1]);
  ASSERT_NE(ball, nullptr);
  EXPECT_FLOAT_EQ(ball->radius, 2.0f);  // an integer reads as a number
  const auto* shiny = dynamic_cast<const PhongMaterial*>(ball->material);
  ASSERT_NE(shiny, nullptr);
  EXPECT_FLOAT_EQ(shiny->specular_brdf.ks, 0.3f);
  EXPECT_FLOAT_EQ(shiny->specular_brdf.exponent, 12.0f);
  EXPECT_FLOAT_EQ(shiny->specular_brdf.cs.g, 1.0f);
  // The name map points at the same object that the geometry list holds.
  EXPECT_EQ(scene.geometry_by_name.at("ball"), ball);
}

// Each case puts the good kMatte before one broken object. The parse still returns true, the
// object is dropped entirely, and two log lines are written: the reader's reason first, then the
// handler's.
TEST(SceneParserTest, MalformedObjectsAreSkippedWithTheirLogLines) {
  struct Case {
    const char* object;
    const char* first_line;   // the reading function's
    const char* second_line;  // the handler's
  };
  // The handler lines are recorded as the code writes them; a number key such as 'ls' is reported
  // as "Error reading string".
  const Case cases[] = {
      {R"({"type": "ambient light", "color": [1, 1, 1, 1], "ls": 1})",
       "JSON array 'color' is the wrong size.", "Error reading color 'color'."},
      {R"({"type": "point light", "position": [0, 0, 0], "color": [1, 1, 1]})",
       "JSON key 'ls' doesn't exist or is not a number.", "Error reading string 'ls'."},
      {R"({"type": "point light", "position": [0, "x", 0], "color": [1, 1, 1], "ls": 1})",
       "JSON array element '1' does not exist or is not a number.",
       "Error reading point 'position'."},
      {R"({"type": "sphere", "name": "s", "material": "m", "radius": "2", "center": [0, 0, 0]})",
       "JSON key 'radius' doesn't exist or is not a number.", "Error reading string 'radius'."},
      {R"({"type": "sphere", "material": "m", "radius": 2, "center": [0, 0, 0]})",
       "JSON key 'name' doesn't exist or is not a string.", "Error reading string 'name'."},
      {R"({"type": "plane", "name": "p", "material": 3, "position": [0, 0, 0], "normal": [0, 1, 0]})",
       "JSON key 'material' doesn't exist or is not a string.", "Error reading string 'material'."},
      {R"({"type": "plane", "name": "p", "material": "m", "position": [0, 0, 0], "normal": 1})",
       "JSON key 'normal' doesn't exist or is not an array.", "Error reading vector 'normal'."},
      {R"({"type": "translate"})", "JSON key 'distance' doesn't exist or is not an array.",
       "Error reading vector 'distance'."},
      {R"({"type": "matte material", "name": "m", "cd": [1, 1], "ka": 1, "kd": 1})",
       "JSON array 'cd' is the wrong size.", "Error reading color 'cd'."},
      {R"({"type": "phong material", "name": "m", "cd": [1, 1, 1], "cs": [1, 1, 1], "ka": 1,
           "kd": 1, "ks": 1})",
       "JSON key 'exponent' doesn't exist or is not a number.", "Error reading string 'exponent'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    Scene scene;
    const Parsed parsed = parse(scene_text(std::string(kMatte) + ", " + c.object), &scene);
    EXPECT_TRUE(parsed.ok);
    const size_t first = parsed.log.find(c.first_line);
    const size_t second = parsed.log.find(c.second_line);
    ASSERT_NE(first, std::string::npos) << parsed.log;
    ASSERT_NE(second, std::string::npos) << parsed.log;
    // The reader logs before the handler, so the reason comes first in the capture.
    EXPECT_LT(first, second);
    // The lines carry the error severity tag.
    EXPECT_NE(parsed.log.find(":ERROR:"), std::string::npos);
    EXPECT_TRUE(scene.geometry.empty());
    EXPECT_TRUE(scene.lights.empty());
    // A rejected ambient light leaves the default intensity of zero.
    EXPECT_FLOAT_EQ(scene.ambient.ls, 0.0f);
    EXPECT_EQ(scene.materials.size(), 1u);  // the good matte only
  }
}

// The camera fields are filled in order as they are read. A missing fov stops before compute_uvw,
// so position, up and distance stay set while the basis keeps its zero defaults.
TEST(SceneParserTest, CameraWithoutFovKeepsWhatItReadButHasNoBasis) {
  Scene scene;
  const Parsed parsed =
      parse(scene_text(R"({"type": "camera", "position": [1, 2, 3], "lookat": [0, 0, 0],
                     "up": [0, 1, 0], "distance": 4})"),
            &scene);
  EXPECT_TRUE(parsed.ok);
  EXPECT_NE(parsed.log.find("Error reading string 'fov'."), std::string::npos) << parsed.log;
  EXPECT_FLOAT_EQ(scene.camera.position.z, 3.0f);
  EXPECT_FLOAT_EQ(scene.camera.up.y, 1.0f);
  EXPECT_FLOAT_EQ(scene.camera.distance, 4.0f);
  // From (1, 2, 3) a computed w would have a nonzero z, so zero here means the basis was never
  // computed.
  EXPECT_FLOAT_EQ(scene.camera.w.z, 0.0f);
  EXPECT_FLOAT_EQ(scene.camera.u.x, 0.0f);
}

// Materials are resolved by name when each geometry is read, and a second material with a name
// already in use replaces the map entry. Geometry names may repeat.
TEST(SceneParserTest, MaterialsResolveWhenTheGeometryIsRead) {
  Scene scene;
  const Parsed parsed =
      parse(scene_text(R"({"type": "plane", "name": "early", "material": "m", "position": [0, 0, 0],
                     "normal": [0, 1, 0]},
                    )" +
                       std::string(kMatte) + R"(,
                    {"type": "sphere", "name": "late", "material": "m", "radius": 1,
                     "center": [0, 0, 0]},
                    {"type": "matte material", "name": "m", "cd": [0, 0, 1], "ka": 1, "kd": 1},
                    {"type": "sphere", "name": "late", "material": "m", "radius": 3,
                     "center": [0, 0, 0]})"),
            &scene);
  EXPECT_TRUE(parsed.ok);
  ASSERT_EQ(scene.geometry.size(), 3u);
  // The plane comes before any material "m", so it gets nullptr.
  EXPECT_EQ(scene.geometry[0]->material, nullptr);  // defined later
  ASSERT_NE(scene.geometry[1]->material, nullptr);
  // The replaced material lives on for the sphere that uses it.
  EXPECT_NE(scene.geometry[1]->material, scene.geometry[2]->material);
  EXPECT_EQ(scene.materials.at("m"), scene.geometry[2]->material);
  // The map holds the later sphere of the name, the list both.
  EXPECT_EQ(scene.geometry_by_name.at("late"), scene.geometry[2]);
}

// Faults that stop the parse. Bad JSON, a "scene" that is not an array, or a missing "scene" key
// return false at once. A non-object element, or an object with a missing or non-string "type",
// returns false after keeping the objects before it. An unknown type only warns and the parse goes
// on.
TEST(SceneParserTest, FaultsThatEndTheParse) {
  struct Case {
    std::string text;
    bool ok;
    // Counts the spheres kept, so 1 means the parse stopped at the fault and 2 means it went on
    // past it.
    size_t geometry;  // applied before the fault
    const char* log;
  };
  const std::string sphere =
      R"({"type": "sphere", "name": "s", "material": "m", "radius": 1, "center": [0, 0, 0]})";
  const Case cases[] = {
      {"{\"scene\": ", false, 0, "json_loads() error: "},
      {R"({"scene": {}})", false, 0, ""},
      {R"({"objects": []})", false, 0, ""},
      {scene_text(sphere + ", 5, " + sphere), false, 1, ""},
      {scene_text(sphere + R"(, {"name": "x"}, )" + sphere), false, 1, ""},
      {scene_text(sphere + R"(, {"type": 4}, )" + sphere), false, 1, ""},
      {scene_text(sphere + R"(, {"type": "cone"}, )" + sphere), true, 2,
       ":WARNING:src/corvalane/raytrace/scene_parser.cc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Scene scene;
    const Parsed parsed = parse(c.text, &scene);
    EXPECT_EQ(parsed.ok, c.ok);
    EXPECT_EQ(scene.geometry.size(), c.geometry);
    // An empty expected log means nothing at all may be written to stderr.
    if (*c.log == '\0') {
      EXPECT_EQ(parsed.log, "");
    } else {
      EXPECT_NE(parsed.log.find(c.log), std::string::npos) << parsed.log;
    }
  }
  // The row only matched the severity and source prefix, so the wording of the unknown-type
  // warning is checked on its own here.
  Scene scene;
  EXPECT_NE(
      parse(scene_text(R"({"type": "cone"})"), &scene).log.find("Type 'cone' is not handled."),
      std::string::npos);
}

// Reads the asset in binary mode so the bytes are unchanged. A missing file yields an empty
// string, which the fuzz test's size check then rejects.
std::string read_asset(const char* name) {
  std::ifstream in(std::string(CORVALANE_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Mutated copies of the workload's scene: each parses or fails without
// harm, and whatever was read renders.
TEST(SceneParserFuzzTest, MutatedScenesParseOrFailAndStillRender) {
  constexpr int kInputs = 3000;
  const std::string seed = read_asset("workload/raytrace.json");
  ASSERT_GT(seed.size(), 1000u);
  const char* const kValues[] = {"0",
                                 "-1",
                                 "1e39",
                                 "-1e39",
                                 "1e-45",
                                 "nan",
                                 "null",
                                 "[]",
                                 "[1]",
                                 "[1, 2, 3]",
                                 "{}",
                                 "\"m\"",
                                 "true",
                                 "0.0",
                                 "[0, 0, 0]",
                                 "[1e38, -1e38, 0]",
                                 "\"point light\"",
                                 "\"sphere\""};
  const char* const kFragments[] = {",", "]", "[", "{", "}", "\"", ":", "0", "-"};
  // A fixed seed makes the 3000 inputs the same on every run, so any failing input printed by the
  // trace can be reproduced.
  std::mt19937 random(777);
  int parsed_ok = 0;
  for (int i = 0; i < kInputs; ++i) {
    std::string text = seed;
    // Applies one to four mutations, and stops early if truncation or erasure empties the text.
    for (int m = 1 + static_cast<int>(random() % 4); m > 0 && !text.empty(); --m) {
      const size_t at = random() % text.size();
      // Five of the eight outcomes replace a value, one inserts a fragment, one erases up to eight
      // characters, and one truncates.
      switch (random() % 8) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: {  // a value becomes another
          // Finds the next number, string or array at or after the random position.
          const size_t start = text.find_first_of("0123456789\"[", at);
          if (start == std::string::npos)
            break;
          size_t end = start + 1;
          if (text[start] == '"') {
            // An unclosed quote makes find return npos, and npos + 1 wraps to 0, which the check
            // below catches.
            end = text.find('"', start + 1) + 1;
          } else if (text[start] == '[') {
            // Ends at the first ']', so a nested array is replaced only up to its innermost close.
            end = text.find(']', start) + 1;
          } else {
            // A number that runs to the end of the text gives npos.
            end = text.find_first_not_of("0123456789.e-", start);
          }
          if (end == std::string::npos || end == 0)
            break;
          // Covers both npos from a number and the wrapped 0 from a string or array.
          text.replace(start, end - start, kValues[random() % std::size(kValues)]);
          break;
        }
        case 5:
          text.insert(at, kFragments[random() % std::size(kFragments)]);
          break;
        case 6:
          // erase clamps the count to what remains after at, so the erased span never runs past
          // the end.
          text.erase(at, 1 + random() % 8);
          break;
        default:
          // at is always less than the size, so this always shortens the text.
          text.resize(at);
          break;
      }
    }
    SCOPED_TRACE(testing::Message() << "input " << i << ": " << text);
    Scene scene;
    if (parse(text, &scene).ok)
      ++parsed_ok;
    Image image;
    // Rendering runs whether or not the parse succeeded, so half-filled scenes must render too. 6
    // × 5 pixels × 3 channels gives 90 bytes.
    scene.render(6, 5, &image);
    ASSERT_EQ(image.width() * image.height() * image.channels(), 90u);
  }
  // At least 300 inputs must still parse, so that the mutations do not make every input fail
  // before any object handler is reached.
  EXPECT_GT(parsed_ok, kInputs / 10);
}

}  // namespace
