// Packs the asset folder, and any folders of generated assets, into the
// archive the program reads:
//   pack_assets <assets-directory> <output.vxar> [<generated-directory>...]

#include <cstdio>
#include <string>
#include <vector>

#include "tools/asset_packer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: pack_assets <assets-directory> <output.vxar> [<generated-directory>...]\n",
               stderr);
    return 2;
  }
  std::vector<std::string> directories = {argv[1]};
  for (int i = 3; i < argc; ++i)
    directories.push_back(argv[i]);
  std::string error;
  if (!pack_asset_directories(directories, argv[2], &error)) {
    std::fprintf(stderr, "pack_assets: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
