// Packs the asset folder into the archive the program reads:
//   pack_assets <assets-directory> <output.vxar>

#include <cstdio>
#include <string>

#include "tools/asset_packer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: pack_assets <assets-directory> <output.vxar>\n", stderr);
    return 2;
  }
  std::string error;
  if (!pack_asset_directory(argv[1], argv[2], &error)) {
    std::fprintf(stderr, "pack_assets: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
