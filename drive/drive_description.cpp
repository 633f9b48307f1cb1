#include "drive/drive_description.h"

#include <cstdio>

#include "platform/platform.h"
#include "platform/storage_descriptor.h"

namespace qv {

namespace {

// STORAGE_PROPERTY_QUERY: PropertyId StorageDeviceProperty (0), QueryType
// PropertyStandardQuery (0), no additional parameters.
constexpr std::uint32_t kPropertyQueryBytes = 12;
// The descriptor header's Version field before the call.
constexpr std::uint32_t kDescriptorVersion = 40;

void PutU32(unsigned char* at, std::uint32_t value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
  at[2] = static_cast<unsigned char>(value >> 16);
  at[3] = static_cast<unsigned char>(value >> 24);
}

}  // namespace

bool GetDriveDescription(int drive, char* description) {
  char path[32];
  std::snprintf(path, sizeof path, "\\\\.\\PhysicalDrive%d", drive);
  // The descriptor query needs no more than read access and no unbuffered
  // handle.
  Platform& os = Os();
  const DeviceHandle device =
      os.OpenDevice(path, kAccessRead, kShareRead | kShareWrite, 0);
  if (device == kInvalidDevice) return false;

  const unsigned char query[kPropertyQueryBytes] = {};
  alignas(8) unsigned char descriptor[kDescriptorQueryBytes] = {};
  PutU32(descriptor + kDescriptorVersionOffset, kDescriptorVersion);
  PutU32(descriptor + kDescriptorSizeOffset, kDescriptorQueryBytes);
  std::uint32_t bytesReturned = 0;
  if (!os.DeviceControl(device, kControlStorageQueryProperty, query,
                        sizeof query, descriptor, sizeof descriptor,
                        &bytesReturned)) {
    os.CloseDevice(device);
    return false;
  }
  DescribeDescriptor(descriptor, description);
  os.CloseDevice(device);
  return true;
}

}  // namespace qv
