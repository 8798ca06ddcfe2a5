#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>

#include "platform/Serial.h"
#include "platform/SerialPortScan.h"

namespace serial {

namespace {

// The first line of a small attribute file; empty when it can't be read.
std::string readAttribute(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string realPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

std::string parentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// A USB serial port's tty sits one (ACM) or two (USB serial) folders below its interface; the
// USB device, which knows vendor, product and serial number, is the first folder above it
// that holds an idVendor.
PortInfo describeUsbPort(const std::string& name, const std::string& deviceDir) {
  PortInfo info{std::string(), name, "n/a"};
  std::string dir = realPath(deviceDir);
  for (int up = 0; up < 4 && !dir.empty(); ++up, dir = parentOf(dir)) {
    if (!exists(dir + "/idVendor")) continue;
    const std::string product = readAttribute(dir + "/product");
    const std::string maker = readAttribute(dir + "/manufacturer");
    if (!product.empty()) info.description = maker.empty() ? product : maker + " " + product;
    info.hardwareId =
        "USB VID:PID=" + readAttribute(dir + "/idVendor") + ":" + readAttribute(dir + "/idProduct");
    const std::string serialNumber = readAttribute(dir + "/serial");
    if (!serialNumber.empty()) info.hardwareId += " SER=" + serialNumber;
    break;
  }
  return info;
}

PortInfo describeUart(const std::string& name, const std::string& ttyDir) {
  std::string id = "UART";
  const std::string port = readAttribute(ttyDir + "/port");
  const std::string irq = readAttribute(ttyDir + "/irq");
  if (!port.empty()) id += " port=" + port;
  if (!irq.empty()) id += " irq=" + irq;
  return PortInfo{std::string(), name, id};
}

std::mutex listerMutex;
PortLister currentLister;

}  // namespace

std::vector<PortInfo> scanPorts(const std::string& ttyClassDir, const std::string& devDir) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(ttyClassDir.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());

  std::vector<PortInfo> ports;
  for (const std::string& name : names) {
    const std::string ttyDir = ttyClassDir + "/" + name;
    // Virtual terminals and pseudo-terminals have no device behind them.
    if (!exists(ttyDir + "/device")) continue;
    PortInfo info;
    if (startsWith(name, "ttyUSB") || startsWith(name, "ttyACM")) {
      info = describeUsbPort(name, ttyDir + "/device");
    } else {
      // The serial core registers every UART line it might have; only those whose type the
      // kernel recognised (not 0, "unknown") have hardware behind them.
      const std::string type = readAttribute(ttyDir + "/type");
      if (type.empty() || type == "0") continue;
      info = describeUart(name, ttyDir);
    }
    info.port = devDir + "/" + name;
    ports.push_back(info);
  }
  return ports;
}

std::vector<PortInfo> list_ports() {
  PortLister lister;
  {
    std::lock_guard<std::mutex> lock(listerMutex);
    lister = currentLister;
  }
  return lister ? lister() : scanPorts("/sys/class/tty", "/dev");
}

PortLister setPortLister(PortLister lister) {
  std::lock_guard<std::mutex> lock(listerMutex);
  std::swap(lister, currentLister);
  return lister;
}

}  // namespace serial
