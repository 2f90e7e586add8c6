/*
 * Reads a Linux tree under a root directory. Each path is the root plus the relative path with its
 * leading slashes removed. Files are read whole, directory listings are sorted, and kernel facts
 * come from the fixed copy or from sysconf and uname on every call.
 */
#include "platform/system_source.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace platform {

namespace {

KernelFacts ask_kernel() {
  KernelFacts facts;
  // sysconf returns -1 on failure, which KernelFacts already treats as unknown. release stays
  // empty if uname fails.
  facts.online_cpus = sysconf(_SC_NPROCESSORS_ONLN);
  facts.configured_cpus = sysconf(_SC_NPROCESSORS_CONF);
  facts.physical_pages = sysconf(_SC_PHYS_PAGES);
  facts.page_size = sysconf(_SC_PAGESIZE);
  utsname names;
  if (uname(&names) == 0)
    facts.release = names.release;
  return facts;
}

}  // namespace

SystemSource SystemSource::live() {
  // Empty facts make facts() ask the kernel at each call.
  return SystemSource("/", std::optional<KernelFacts>());
}

SystemSource::SystemSource(std::string root, KernelFacts facts)
    : SystemSource(std::move(root), std::optional<KernelFacts>(std::move(facts))) {}

SystemSource::SystemSource(std::string root, std::optional<KernelFacts> facts)
    : root_(std::move(root)), fixed_facts_(std::move(facts)) {
  // Ensures a trailing slash so path() can simply append: "tmp/fake" with "proc/cpuinfo" gives
  // "tmp/fake/proc/cpuinfo". An empty root becomes "/".
  if (root_.empty() || root_.back() != '/')
    root_ += '/';
}

KernelFacts SystemSource::facts() const {
  return fixed_facts_ ? *fixed_facts_ : ask_kernel();
}

std::string SystemSource::path(std::string_view relative) const {
  // Without this, "/proc/cpuinfo" under root "/" would become "//proc/cpuinfo", and under another
  // root it would still be appended after the root's own slash.
  while (!relative.empty() && relative.front() == '/')
    relative.remove_prefix(1);
  return root_ + std::string(relative);
}

std::optional<std::string> SystemSource::read_file(std::string_view relative) const {
  std::ifstream in(path(relative), std::ios::binary);
  if (!in)
    return std::nullopt;
  // read() turns a failed read (a kernel attribute that refuses reads with
  // EIO or ENODEV, a directory) into badbit on in; copying through rdbuf()
  // would instead fail the output stream and look like an empty file.
  std::string text;
  char buffer[4096];
  // A short last chunk fails read() but leaves gcount() above 0, so it is still appended. A
  // 5000-byte file is read as 4096 bytes, then 904.
  while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
  }
  if (in.bad())
    return std::nullopt;
  return text;
}

bool SystemSource::exists(std::string_view relative) const {
  struct stat info;
  return stat(path(relative).c_str(), &info) == 0;
}

std::vector<std::string> SystemSource::list_directory(std::string_view relative) const {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(path(relative), error);
  // A missing or unreadable directory gives an empty list rather than an error.
  if (error)
    return names;
  for (const auto& entry : it)
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform
