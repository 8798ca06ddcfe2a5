// Prints the version the installed library answers, as major.minor.build.revision.
#include <cstdio>

#include "huemetry/Version.h"

int main() {
  const huemetry::Version v = huemetry::getHuemetryVersion();
  std::printf("%u.%u.%u.%u\n", v.major, v.minor, v.build, v.revision);
  return 0;
}
