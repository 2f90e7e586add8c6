#ifndef CORVALANE_WORKLOAD_ASSET_IMAGES_H_
#define CORVALANE_WORKLOAD_ASSET_IMAGES_H_

#include <string>

class FileAsset;
class Image;

// The image workloads' inputs: photographs of the asset archive, decoded,
// resampled and cached in the AssetManager so that every workload of a process
// that asks for the same name and scale shares one copy (which stays cached
// until the process ends).
//
// Everything throws std::runtime_error naming the asset when the archive
// lacks it ("Unable to find asset ...") or when its bytes are no JPEG the
// decoder can read ("Unable to decode asset "<name>"."), so a bad archive
// fails the workload's construction instead of feeding it an empty picture.
// Any thread may call them, several at once: two that make the same input
// at the same time both get the copy registered first.

// The photograph's standard name, shared by most image workloads.
inline constexpr char kWorkloadImageAsset[] = "workload/image-workloads.jpeg";

namespace workload_internal {

enum class Resampler { kBilinear, kBicubic };

// The asset decoded to RGB into `out`.
void decode_jpeg_asset(const std::string& name, Image* out);

// The asset decoded and resampled to (int)((float)width x factor) by
// (int)((float)height x factor), cached under (name, factor). `cache_check`
// is the text of the check that stops the program should the cache refuse it
// and hold no copy either.
Image* scaled_asset_image(const std::string& name,
                          float factor,
                          Resampler resampler,
                          const char* cache_check);

// The asset decoded at full size, cached under the name alone.
Image* full_asset_image(const std::string& name, const char* cache_check);

// The encoded form of the scaled image, cached as a file under (name,
// factor): `encode` fills data and length of a new FileAsset. The JPEG is
// found in the archive first, so a missing one throws even when its encoded
// form is cached. `cache_check` may be null.
using Encoder = bool (*)(const Image& image, FileAsset* out);
FileAsset* encoded_asset_file(const std::string& name,
                              float factor,
                              Resampler resampler,
                              Encoder encode,
                              const char* cache_check);

}  // namespace workload_internal

#endif  // CORVALANE_WORKLOAD_ASSET_IMAGES_H_
