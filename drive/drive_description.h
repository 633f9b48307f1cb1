// The one-line description of a physical drive shown in the drive list: bus
// tag, vendor text, product text and the cleaned-up serial number, all from
// the storage driver's device descriptor (platform/storage_descriptor.h).
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// The description text, its terminator included.
inline constexpr int kDescriptionBytes = 1000;
// The buffer that receives the storage device descriptor.
inline constexpr std::uint32_t kDescriptorQueryBytes = 1040;

// Opens "\\.\PhysicalDrive<drive>" for reading (cached), asks for its
// storage device descriptor and writes the description into `description`
// (kDescriptionBytes). False when the drive cannot be opened or does not
// answer; `description` is then untouched. Reports nothing else.
bool GetDriveDescription(int drive, char* description);

// The description of an answered descriptor (kDescriptorQueryBytes, as the
// driver left it) into `description` (kDescriptionBytes). Terminates the
// descriptor's last text and cleans its serial text in place.
//
// Any descriptor is safe: a zero is stored at index Size when Size is below
// the buffer's end and always at the buffer's last byte, so every text ends
// inside the buffer; a text offset at or past the end counts as no text;
// the description is shown safely (DisplayText: control characters and
// bytes that are no UTF-8 become escapes) and keeps as many whole characters
// as fit into kDescriptionBytes - 1 bytes.
void DescribeDescriptor(unsigned char* descriptor, char* description);

// Model and serial number as monitoring labels them, from the same
// descriptor: the vendor and product texts without their padding, joined by
// a space, and the serial as the description shows it (empty where the
// description leaves it out); both shown safely.
struct DriveIdentity {
  std::string model;
  std::string serial;
};

// As GetDriveDescription; false leaves `identity` untouched.
bool GetDriveIdentity(int drive, DriveIdentity* identity);

// The identity of an answered descriptor, made safe as DescribeDescriptor
// makes it (and changing the buffer as that does).
DriveIdentity IdentifyDescriptor(unsigned char* descriptor);

}  // namespace qv
