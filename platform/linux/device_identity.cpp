/*
 * Builds a disk's identity from two sources: SCSI INQUIRY commands sent to the open device or,
 * when the standard INQUIRY fails, the attribute files in its sysfs directory. The bus type comes
 * from the path alone and is worked out first, because it decides how a SCSI disk's serial number
 * is fetched. The sources are not mixed, except that a USB disk takes its INQUIRY strings from the
 * device and its serial number from sysfs. A field that cannot be found stays empty instead of
 * failing the whole query.
 */
#include "platform/linux/device_identity.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/linux/sg_io_command.h"
#include "platform/linux/sysfs.h"

namespace qv {

namespace {

constexpr std::uint32_t kIdentityTimeoutMs = 5000;
constexpr unsigned kStandardInquiryBytes = 96;
constexpr unsigned kSerialPageBytes = 255;
constexpr unsigned char kUnitSerialNumberPage = 0x80;

std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// "ata3", "host0", "md127": the prefix followed by a number.
bool IsNumbered(std::string_view part, std::string_view prefix) {
  return part.size() > prefix.size() && part.starts_with(prefix) &&
         std::isdigit(static_cast<unsigned char>(part[prefix.size()]));
}

// Without a NUL, find() gives npos and substr() keeps the whole field, so a fixed-width field that
// is filled to its end needs no terminator.
std::string FieldText(const unsigned char* at, std::size_t bytes) {
  std::string text(reinterpret_cast<const char*>(at), bytes);
  return text.substr(0, text.find('\0'));
}

// Sends a six-byte command that reads data. A command that was delivered but ended in a status
// other than good counts as a failure too, and *transferred is set only on success.
bool AskScsi(SystemCalls& calls, int fd, const unsigned char (&cdb)[6],
             unsigned char* data, unsigned bytes, std::uint32_t* transferred) {
  DeviceCommand command;
  std::memcpy(command.block, cdb, sizeof cdb);
  command.blockLength = sizeof cdb;
  command.direction = CommandDirection::kFromDevice;
  command.data = data;
  command.dataBytes = bytes;
  command.timeoutMs = kIdentityTimeoutMs;
  std::uint32_t error = 0;
  if (!SendScsiCommand(calls, fd, command, &error) ||
      command.status != kStatusGood) {
    return false;
  }
  *transferred = command.Transferred();
  return true;
}

bool ScsiInquiry(SystemCalls& calls, int fd, StorageIdentity* identity) {
  const unsigned char cdb[6] = {0x12, 0, 0, 0, kStandardInquiryBytes, 0};
  unsigned char data[kStandardInquiryBytes] = {};
  std::uint32_t got = 0;
  // The revision field ends at byte 32 + 4 = 36, so a shorter answer is refused before identity is
  // touched.
  if (!AskScsi(calls, fd, cdb, data, sizeof data, &got) || got < 36) {
    return false;
  }
  identity->vendor = FieldText(data + 8, 8);
  identity->product = FieldText(data + 16, 16);
  identity->revision = FieldText(data + 32, 4);
  return true;
}

std::string ScsiSerialNumber(SystemCalls& calls, int fd) {
  const unsigned char cdb[6] = {0x12, 0x01, kUnitSerialNumberPage, 0,
                                kSerialPageBytes, 0};
  unsigned char data[kSerialPageBytes] = {};
  std::uint32_t got = 0;
  if (!AskScsi(calls, fd, cdb, data, sizeof data, &got) || got < 4 ||
      data[1] != kUnitSerialNumberPage) {
    return {};
  }
  // The page's own length is capped by what arrived: with data[3] at 20 but 16 bytes received, 12
  // are used. The got < 4 check above keeps the subtraction from wrapping.
  const std::uint32_t length = std::min<std::uint32_t>(data[3], got - 4);
  return FieldText(data + 4, length);
}

// The serial number of the USB device that holds the disk: the nearest
// directory above it with a USB vendor id.
std::string UsbSerialNumber(SystemCalls& calls, std::string dir) {
  // Each pass cuts the last component off, so the search starts at the parent and ends before the
  // root. The first match wins, which keeps a hub further up from lending its serial number.
  for (std::size_t slash = dir.find_last_of('/');
       slash != std::string::npos && slash > 0;
       slash = dir.find_last_of('/')) {
    dir.resize(slash);
    if (PathExists(dir + "/idVendor")) return ReadSysfsText(calls, dir + "/serial");
  }
  return {};
}

// virtio and PCI show a numeric vendor id where SCSI shows a vendor name.
bool IsNumericId(const std::string& text) {
  if (text.size() < 3 || !text.starts_with("0x")) return false;
  for (std::size_t i = 2; i < text.size(); ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// The order of the names is the order of preference; an empty text counts as absent.
std::string FirstPresent(SystemCalls& calls, const std::string& dir,
                         std::initializer_list<const char*> names) {
  for (const char* name : names) {
    std::string text = ReadSysfsText(calls, dir + "/" + name);
    if (!text.empty()) return text;
  }
  return {};
}

StorageIdentity SysfsIdentity(SystemCalls& calls, const std::string& dir) {
  StorageIdentity identity;
  identity.vendor = ReadSysfsText(calls, dir + "/device/vendor");
  if (IsNumericId(identity.vendor)) identity.vendor.clear();
  identity.product = ReadSysfsText(calls, dir + "/device/model");
  identity.revision =
      FirstPresent(calls, dir, {"device/rev", "device/firmware_rev"});
  identity.serial =
      FirstPresent(calls, dir, {"device/serial", "serial", "wwid"});
  return identity;
}

}  // namespace

// The order of the tests decides, since one path can match several. A USB disk also sits below a
// SCSI host, as in usb1/1-2/host6, and a SATA disk below ata1/host0, so the general host test
// comes last.
std::uint32_t BusTypeFromSysfsPath(const std::string& sysfsPath) {
  const std::vector<std::string_view> parts = Components(sysfsPath);
  auto any = [&](auto test) {
    for (std::string_view part : parts) {
      if (test(part)) return true;
    }
    return false;
  };
  if (any([](std::string_view p) { return p.starts_with("usb"); })) {
    return kBusTypeUsb;
  }
  if (any([](std::string_view p) {
        return IsNumbered(p, "fw") || p.find("firewire") != p.npos ||
               p.find("ieee1394") != p.npos;
      })) {
    return kBusType1394;
  }
  if ((!parts.empty() && IsNumbered(parts.back(), "md")) ||
      any([](std::string_view p) { return p.find("raid") != p.npos; })) {
    return kBusTypeRaid;
  }
  if (any([](std::string_view p) {
        return p == "nvme" || p.starts_with("nvme-subsys");
      })) {
    return kBusTypeNvme;
  }
  if (any([](std::string_view p) { return IsNumbered(p, "ata"); })) {
    return kBusTypeSata;
  }
  if (any([](std::string_view p) { return IsNumbered(p, "host"); })) {
    return kBusTypeScsi;
  }
  return kBusTypeUnknown;
}

StorageIdentity QueryDeviceIdentity(SystemCalls& calls, int fd,
                                    const std::string& sysfsPath) {
  const std::uint32_t busType = BusTypeFromSysfsPath(sysfsPath);
  StorageIdentity identity;
  if (ScsiInquiry(calls, fd, &identity)) {
    identity.serial = busType == kBusTypeUsb
                          ? UsbSerialNumber(calls, sysfsPath)
                          : ScsiSerialNumber(calls, fd);
  } else if (!sysfsPath.empty()) {
    identity = SysfsIdentity(calls, sysfsPath);
  }
  // Set last because SysfsIdentity() replaces the whole structure.
  identity.busType = busType;
  return identity;
}

}  // namespace qv
