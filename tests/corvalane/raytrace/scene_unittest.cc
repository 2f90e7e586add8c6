/*
 * Tests Scene rendering and shading: the camera basis and ray directions, sphere and plane hits,
 * nearest-hit choice, matte and phong shading, shadows, the specular BRDF, and the float-to-byte
 * conversion of channels. The fixture sets up a camera at (0, 0, 5) with a 90 degree fov and a
 * white ambient light of intensity 1. Its helpers hand materials, geometry and lights to the Scene
 * through its add methods, and return the stored material pointer that geometry then refers to.
 */
#include "corvalane/raytrace/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "base/image.h"

namespace {

// A scene seen from (0, 0, 5) looking at the origin: u = x, v = y, w = z.
class SceneTest : public testing::Test {
 protected:
  // compute_uvw must come after position, lookat and up are set, since it derives u, v and w from
  // them.
  void SetUp() override {
    scene_.camera.position = {0, 0, 5};
    scene_.camera.lookat = {0, 0, 0};
    scene_.camera.up = {0, 1, 0};
    scene_.camera.distance = 1.0f;
    scene_.camera.fov = 90.0f;
    scene_.camera.compute_uvw();
    scene_.ambient.ls = 1.0f;
    scene_.ambient.color = {1, 1, 1};
  }

  // Gives the ambient and diffuse parts the same cd. The material is moved into the scene, so the
  // pointer returned is the one find_material reports.
  const Material* matte(const std::string& name, Color cd, float ka, float kd) {
    auto material = std::make_unique<MatteMaterial>();
    material->ambient_brdf.kd = ka;
    material->ambient_brdf.cd = cd;
    material->diffuse_brdf.kd = kd;
    material->diffuse_brdf.cd = cd;
    scene_.add_material(name, std::move(material));
    return scene_.find_material(name);
  }

  // Sets only the ambient and diffuse parts, leaving the specular part at its defaults.
  const Material* phong(const std::string& name, Color cd, float ka, float kd) {
    auto material = std::make_unique<PhongMaterial>();
    material->ambient_brdf.kd = ka;
    material->ambient_brdf.cd = cd;
    material->diffuse_brdf.kd = kd;
    material->diffuse_brdf.cd = cd;
    scene_.add_material(name, std::move(material));
    return scene_.find_material(name);
  }

  void sphere(const char* name, Point center, float radius, const Material* material) {
    auto item = std::make_unique<Sphere>();
    item->name = name;
    item->center = center;
    item->radius = radius;
    item->material = material;
    scene_.add_geometry(std::move(item));
  }

  void plane(const char* name, Point point, Vector normal, const Material* material) {
    auto item = std::make_unique<Plane>();
    item->name = name;
    item->point = point;
    item->normal = normal;
    item->material = material;
    scene_.add_geometry(std::move(item));
  }

  void light(Point position, float ls) {
    auto item = std::make_unique<PointLight>();
    item->position = position;
    item->ls = ls;
    item->color = {1, 1, 1};
    scene_.add_light(std::move(item));
  }

  Scene scene_;
};

void expect_color(const Color& c, float r, float g, float b) {
  EXPECT_FLOAT_EQ(c.r, r);
  EXPECT_FLOAT_EQ(c.g, g);
  EXPECT_FLOAT_EQ(c.b, b);
}

TEST_F(SceneTest, CameraBasis) {
  const Camera& camera = scene_.camera;
  EXPECT_FLOAT_EQ(camera.w.z, 1.0f);
  EXPECT_FLOAT_EQ(camera.u.x, 1.0f);
  EXPECT_FLOAT_EQ(camera.v.y, 1.0f);
  // (x, y) = (1, 0) on a plane 1 away: 45 degrees to the right.
  const Vector d = camera.compute_direction(1.0f, 0.0f);
  EXPECT_FLOAT_EQ(d.x, std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(d.z, -std::sqrt(0.5f));
}

// With no geometry every ray misses, so all 4 × 3 × 3 bytes are zero even though the ambient light
// is on.
TEST_F(SceneTest, EmptySceneRendersBlack) {
  Image image;
  scene_.render(4, 3, &image);
  ASSERT_EQ(image.width(), 4u);
  ASSERT_EQ(image.height(), 3u);
  ASSERT_EQ(image.channels(), 3u);
  for (uint32_t i = 0; i < 4 * 3 * 3; ++i)
    EXPECT_EQ(image.data()[i], 0) << "byte " << i;
}

// A zero width still stores the given height and three channels.
TEST_F(SceneTest, ZeroSizeResetsTheImageAndRendersNothing) {
  Image image;
  scene_.render(0, 7, &image);
  EXPECT_EQ(image.width(), 0u);
  EXPECT_EQ(image.height(), 7u);
  EXPECT_EQ(image.channels(), 3u);
}

// One matte sphere on the axis, lit from the eye: at the centre pixel the
// normal faces the light, so n·wi = 1 and the colour is
// ka·cd + kd·cd/π·ls, here 0.3·cd + cd·0.31830987·π = 1.3·cd.
TEST_F(SceneTest, SingleSphereOnTheAxis) {
  const float pi = 3.14159265f;
  sphere("ball", {0, 0, 0}, 1.0f, matte("m", {0.5f, 0.25f, 0.125f}, 0.3f, 1.0f));
  light({0, 0, 5}, pi);
  Intersection hit(&scene_);
  float t = 0.0f;
  ASSERT_TRUE(scene_.geometry[0]->intersect(Ray({0, 0, 5}, {0, 0, -1}), &t, &hit));
  // From z = 5 the ray meets the front of the unit sphere at z = 1, which is 4 away.
  EXPECT_FLOAT_EQ(t, 4.0f);
  EXPECT_FLOAT_EQ(hit.point.z, 1.0f);
  EXPECT_FLOAT_EQ(hit.normal.z, 1.0f);
  EXPECT_EQ(hit.object, scene_.geometry[0]);

  const Color c = scene_.trace(Ray({0, 0, 5}, {0, 0, -1}));
  // cd/π·ls with ls = π comes to 1·cd, so each channel is cd·1.3.
  const float diffuse = 0.31830987f * pi;
  expect_color(c, 0.5f * (0.3f + diffuse), 0.25f * (0.3f + diffuse), 0.125f * (0.3f + diffuse));

  Image image;
  scene_.render(3, 3, &image);
  // The middle pixel of a 3 × 3 image is row 1, column 1, i.e. byte (1·3 + 1)·3 = 12.
  const unsigned char* centre = image.data() + (1 * 3 + 1) * 3;
  EXPECT_EQ(centre[0], 165);  // 0.65·255 = 165.75
  EXPECT_EQ(centre[1], 82);   // 0.325·255 = 82.875
  EXPECT_EQ(centre[2], 41);   // 0.1625·255 = 41.4375
  // The corner rays (45 degrees off in x and y) miss the unit sphere.
  EXPECT_EQ(image.data()[0], 0);
}

TEST_F(SceneTest, CameraInsideASphereSeesTheFarSide) {
  sphere("room", {0, 0, 0}, 2.0f, nullptr);
  Intersection hit(&scene_);
  float t = 0.0f;
  ASSERT_TRUE(scene_.geometry[0]->intersect(Ray({0, 0, 0}, {0, 0, -1}), &t, &hit));
  EXPECT_FLOAT_EQ(t, 2.0f);
  EXPECT_FLOAT_EQ(hit.point.z, -2.0f);
  // The normal is outward, away from the eye.
  EXPECT_FLOAT_EQ(hit.normal.z, -1.0f);
  // A hit on a geometry without a material shows black.
  expect_color(scene_.trace(Ray({0, 0, 0}, {0, 0, -1})), 0, 0, 0);
}

// Two identical spheres give the same t, and the one added first is shaded. With kd 0 and ambient
// ls 1, the colour is ka·cd = 0.5·cd.
TEST_F(SceneTest, EqualDistancesShadeTheEarlierGeometry) {
  sphere("first", {0, 0, 0}, 1.0f, matte("red", {1, 0, 0}, 0.5f, 0.0f));
  sphere("second", {0, 0, 0}, 1.0f, matte("green", {0, 1, 0}, 0.5f, 0.0f));
  expect_color(scene_.trace(Ray({0, 0, 5}, {0, 0, -1})), 0.5f, 0, 0);
  // Nearer wins over earlier.
  sphere("third", {0, 0, 1}, 1.0f, matte("blue", {0, 0, 1}, 0.5f, 0.0f));
  // The third sphere's front lies at z = 2, hit at t = 3 before the others at t = 4.
  expect_color(scene_.trace(Ray({0, 0, 5}, {0, 0, -1})), 0, 0, 0.5f);
}

TEST_F(SceneTest, AmbientOnlyMatteGivesKaCdTimesTheAmbientLight) {
  scene_.ambient.ls = 0.5f;
  scene_.ambient.color = {1.0f, 0.5f, 0.25f};
  plane("floor", {0, 0, 0}, {0, 0, 1}, matte("m", {0.8f, 0.8f, 0.8f}, 0.5f, 1.0f));
  // ka·cd·ls·ambient colour per channel, e.g. red 0.5·0.8·0.5·1.0 = 0.2.
  expect_color(scene_.trace(Ray({0, 0, 5}, {0, 0, -1})), 0.5f * 0.8f * 0.5f, 0.5f * 0.8f * 0.25f,
               0.5f * 0.8f * 0.125f);
}

// A matte floor z = 0 lit from straight above at (0, 0, 1): the hit at the
// origin gets ka·cd + kd·cd/π·ls unless something lies between.
TEST_F(SceneTest, ShadowsOnMatteButNotOnPhong) {
  const float ambient = 0.1f;
  // ka·cd = 0.1, plus kd·cd/π·ls with kd 1 and ls 2.
  const float lit = 0.1f + 0.31830987f * 2.0f;
  struct Case {
    const char* name;
    bool phong;
    bool blocker;
    Point blocker_center;
    float expected;
  };
  // A blocker of radius 0.2 at z = 0.5 sits between the hit at the origin and the light at z = 1.
  // One at z = 3 lies past the light and must not darken the floor.
  const Case cases[] = {
      {"matte, nothing between", false, false, {}, lit},
      {"matte, blocker between", false, true, {0, 0, 0.5f}, ambient},
      {"matte, blocker beyond the light", false, true, {0, 0, 3.0f}, lit},
      {"phong, blocker between", true, true, {0, 0, 0.5f}, lit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene& scene = scene_;
    // Only geometry and lights are cleared between cases. Materials accumulate, which is why each
    // case's material takes the case name.
    scene.geometry.clear();
    scene.lights.clear();
    const Material* material =
        c.phong ? phong(c.name, {1, 1, 1}, 0.1f, 1.0f) : matte(c.name, {1, 1, 1}, 0.1f, 1.0f);
    plane("floor", {0, 0, 0}, {0, 0, 1}, material);
    if (c.blocker)
      sphere("blocker", c.blocker_center, 0.2f, nullptr);
    light({0, 0, 1}, 2.0f);
    // Looked at from the side so the blocker is not in the primary ray.
    const Point eye = {3, 0, 3};
    Vector down = Point{0, 0, 0} - eye;
    const Color color = scene.trace(Ray(eye, down.normalize()));
    // cd is white, so checking red alone covers the shading.
    EXPECT_NEAR(color.r, c.expected, 1e-6f);
  }
}

// The light lies on the side opposite the plane's normal, so only ka·cd·ls = 0.1 remains.
TEST_F(SceneTest, LightBehindTheSurfaceAddsNothing) {
  plane("floor", {0, 0, 0}, {0, 0, 1}, matte("m", {1, 1, 1}, 0.1f, 1.0f));
  light({0, 0, -1}, 5.0f);
  expect_color(scene_.trace(Ray({0, 0, 5}, {0, 0, -1})), 0.1f, 0.1f, 0.1f);
}

TEST(SpecularTest, HighlightFollowsTheMirrorDirection) {
  Specular specular;
  specular.ks = 0.5f;
  specular.cs = {1, 1, 1};
  specular.exponent = 2.0f;
  Intersection i(nullptr);
  i.normal = {0, 0, 1};
  // wo along the normal reflects onto itself; wi at cos 0.8 gives 0.8².
  expect_color(specular.f(i, {0, 0, 1}, {0, 0.6f, 0.8f}), 0.5f * 0.64f, 0.5f * 0.64f, 0.5f * 0.64f);
  // A wi pointing against the normal is far from the mirror direction, so the highlight is zero.
  expect_color(specular.f(i, {0, 0, 1}, {0, 0, -1}), 0, 0, 0);
  // rho of this specular term is zero.
  expect_color(specular.rho(i, {0, 0, 1}), 0, 0, 0);
}

// The value is scaled by 255, truncated and clamped to [0, 255]: 0.999 gives 254.745 and so 254,
// 0.5 gives 127.5 and so 127, and NaN gives 0.
TEST(ChannelByteTest, TruncatesAndClamps) {
  using raytrace_internal::channel_byte;
  EXPECT_EQ(channel_byte(1.5f), 255);
  EXPECT_EQ(channel_byte(1.0f), 255);
  EXPECT_EQ(channel_byte(0.999f), 254);
  EXPECT_EQ(channel_byte(0.5f), 127);
  EXPECT_EQ(channel_byte(-0.3f), 0);
  EXPECT_EQ(channel_byte(std::numeric_limits<float>::infinity()), 255);
  EXPECT_EQ(channel_byte(-std::numeric_limits<float>::infinity()), 0);
  EXPECT_EQ(channel_byte(std::numeric_limits<float>::quiet_NaN()), 0);
}

}  // namespace
