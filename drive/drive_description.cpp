#include "drive/drive_description.h"

#include <cstdio>

#include "platform/platform.h"
#include "platform/storage_descriptor.h"
#include "platform/byte_order.h"

namespace qv {

namespace {

// STORAGE_PROPERTY_QUERY: PropertyId StorageDeviceProperty (0), QueryType
// PropertyStandardQuery (0), no additional parameters.
constexpr std::uint32_t kPropertyQueryBytes = 12;
// The descriptor header's Version field before the call.
constexpr std::uint32_t kDescriptorVersion = 40;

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
  StoreLe32(descriptor + kDescriptorVersionOffset, kDescriptorVersion);
  StoreLe32(descriptor + kDescriptorSizeOffset, kDescriptorQueryBytes);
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
