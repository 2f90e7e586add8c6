#include "corvalane/workload/asset_images.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "base/asset_manager.h"
#include "base/file_asset.h"
#include "base/image.h"

namespace {

using workload_internal::Resampler;

bool encode_jpeg(const Image& image, FileAsset* out) {
  unsigned int length = 0;
  if (!image.compress_jpeg(60, &out->data, &length))
    return false;
  out->length = length;
  return true;
}

// Runs `make` on two threads that start together; both results.
template <typename T, typename Make>
std::pair<T*, T*> made_twice_at_once(Make make) {
  std::latch start(2);
  T* first = nullptr;
  T* second = nullptr;
  std::thread other([&] {
    start.arrive_and_wait();
    second = make();
  });
  start.arrive_and_wait();
  first = make();
  other.join();
  return {first, second};
}

// Two runs in one process used to make the same input at once and the
// second registration stopped the program ("error adding jpeg compress
// workload asset"); now both get the copy registered first.
TEST(AssetImagesTest, TwoFirstUsesAtOnceShareOneCopy) {
  // The archive is open before any run, as the commands open it at start.
  ASSERT_TRUE(AssetManager::file_exists(kWorkloadImageAsset));
  for (float factor : {0.0625f, 0.09375f, 0.125f}) {
    const auto [a, b] = made_twice_at_once<Image>([factor] {
      return workload_internal::scaled_asset_image(kWorkloadImageAsset, factor,
                                                   Resampler::kBilinear, "scaled");
    });
    EXPECT_EQ(a, b) << "factor " << factor;
    EXPECT_EQ(a, AssetManager::search_image(kWorkloadImageAsset, factor)) << "factor " << factor;
  }
  const auto [full_a, full_b] = made_twice_at_once<Image>(
      [] { return workload_internal::full_asset_image(kWorkloadImageAsset, "full"); });
  EXPECT_EQ(full_a, full_b);
  EXPECT_EQ(full_a, AssetManager::search_image(kWorkloadImageAsset));
  for (float factor : {0.0625f, 0.09375f}) {
    const auto [a, b] = made_twice_at_once<FileAsset>([factor] {
      return workload_internal::encoded_asset_file(kWorkloadImageAsset, factor,
                                                   Resampler::kBilinear, &encode_jpeg, "encoded");
    });
    EXPECT_EQ(a, b) << "factor " << factor;
    EXPECT_EQ(a, AssetManager::search_file(kWorkloadImageAsset, factor)) << "factor " << factor;
  }
}

}  // namespace
