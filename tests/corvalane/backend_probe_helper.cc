// A stand-in backend for the probe tests, built three times: it checks that
// it was asked "--backend --test", then exits with PROBE_EXIT_CODE, or is
// killed by a signal when PROBE_KILLED is set.

#include <csignal>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--backend") != 0 || std::strcmp(argv[2], "--test") != 0)
    return 2;
#ifdef PROBE_KILLED
  std::raise(SIGKILL);
#endif
  return PROBE_EXIT_CODE;
}
