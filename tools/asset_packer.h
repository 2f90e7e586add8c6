#ifndef TOOLS_ASSET_PACKER_H_
#define TOOLS_ASSET_PACKER_H_

#include <string>
#include <vector>

// Packs every regular file under `directory` into the asset archive at
// `archive_path`, named by its path relative to the directory with "/"
// separators, in byte-wise order of the names. An entry is stored
// bzip2-compressed when that makes it smaller, plainly otherwise; its 20 tag
// bytes are the SHA-1 of its content. The index follows the 12-byte header and
// the entries' bytes follow the index; the first four bytes are "VXAR".
//
// Refuses (false, with the reason in *error) names that differ only in ASCII
// case (the reader would keep only the first) and archives of 2 GiB or more
// (the reader seeks with signed 32-bit positions). The archive is written to a
// temporary file and renamed into place, so a failed pack leaves no partial one.
bool pack_asset_directory(const std::string& directory,
                          const std::string& archive_path,
                          std::string* error);

// The same over several folders packed as one (the authored assets and the
// build's generated ones); a name found in two of them is refused.
bool pack_asset_directories(const std::vector<std::string>& directories,
                            const std::string& archive_path,
                            std::string* error);

#endif  // TOOLS_ASSET_PACKER_H_
