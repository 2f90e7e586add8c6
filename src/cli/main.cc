// The corvalane command: runs the benchmark's operations from the terminal.

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr const char kUsage[] =
    "usage: corvalane [--help] [--version]\n"
    "\n"
    "  --help       show this help\n"
    "  --version    show the version\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("corvalane %s\n", CORVALANE_VERSION);
    return 0;
  }
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::fprintf(stderr, "corvalane: unknown command '%s'\n\n%s", argv[1], kUsage);
  return 2;
}
