// A client of the installed device library, built from its installed headers: makes a device
// object, asks it what a new object answers and for a refused value, and ends it. Prints the
// library's version, the block size and the text of the refusal.
#include <cstdio>

#include "krx520_device_library/KRX520DeviceLibrary.h"

int main() {
  const huemetry::Version v = krx520_device_library::getKRX520DeviceLibraryVersion();
  krx520_device_library::KRX520DeviceInterface* device =
      krx520_device_library::createKRX520Device();
  const char* refusal = "none";
  try {
    device->setTimeValue(256);
  } catch (const krx520_device_library::KRX520DeviceException& e) {
    refusal = e.what();
  }
  std::printf("%u.%u.%u.%u %d %s\n", v.major, v.minor, v.build, v.revision,
              device->getEEPROMBlockSize(), refusal);
  device->destroy();
  return 0;
}
