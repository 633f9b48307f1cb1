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

// Asks drive `drive` for its descriptor (kDescriptorQueryBytes).
bool QueryDescriptor(int drive, unsigned char* descriptor) {
  char path[32];
  std::snprintf(path, sizeof path, "\\\\.\\PhysicalDrive%d", drive);
  // The descriptor query needs no more than read access and no unbuffered
  // handle.
  Platform& os = Os();
  const DeviceHandle device =
      os.OpenDevice(path, kAccessRead, kShareRead | kShareWrite, 0);
  if (device == kInvalidDevice) return false;

  const unsigned char query[kPropertyQueryBytes] = {};
  StoreLe32(descriptor + kDescriptorVersionOffset, kDescriptorVersion);
  StoreLe32(descriptor + kDescriptorSizeOffset, kDescriptorQueryBytes);
  std::uint32_t bytesReturned = 0;
  const bool answered = os.DeviceControl(
      device, kControlStorageQueryProperty, query, sizeof query, descriptor,
      kDescriptorQueryBytes, &bytesReturned);
  os.CloseDevice(device);
  return answered;
}

}  // namespace

bool GetDriveDescription(int drive, char* description) {
  alignas(8) unsigned char descriptor[kDescriptorQueryBytes] = {};
  if (!QueryDescriptor(drive, descriptor)) return false;
  DescribeDescriptor(descriptor, description);
  return true;
}

bool GetDriveIdentity(int drive, DriveIdentity* identity) {
  alignas(8) unsigned char descriptor[kDescriptorQueryBytes] = {};
  if (!QueryDescriptor(drive, descriptor)) return false;
  *identity = IdentifyDescriptor(descriptor);
  return true;
}

}  // namespace qv
