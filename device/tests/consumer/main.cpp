// A client of the installed device library, built from its installed headers: makes a device
// object, asks it what a new object answers and for a refused value, and ends it. Prints the
// library's version, the block size, the text of the refusal and whether its code is the one
// named for it.
#include <cstdio>

#include "krx520_device_library/KRX520DeviceLibrary.h"

int main() {
  const huemetry::Version v = krx520_device_library::getKRX520DeviceLibraryVersion();
  krx520_device_library::KRX520DeviceInterface* device =
      krx520_device_library::createKRX520Device();
  const char* refusal = "none";
  const char* code = "none";
  try {
    device->setTimeValue(256);
  } catch (const KRX520Exceptions::KRX520Exception& e) {
    refusal = e.what();
    code = e.code == KRX520Exceptions::MAX_TIME_IS_255 ? "MAX_TIME_IS_255" : "another code";
  }
  std::printf("%u.%u.%u.%u %d %s %s\n", v.major, v.minor, v.build, v.revision,
              device->getEEPROMBlockSize(), refusal, code);
  device->destroy();
  return 0;
}
