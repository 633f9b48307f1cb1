#include <cstring>
#include <string>
#include <string_view>

#include "drive/drive_description.h"
#include "drive/serial_number.h"
#include "platform/storage_descriptor.h"
#include "platform/byte_order.h"
#include "platform/display_text.h"

namespace qv {

namespace {

constexpr std::size_t kLastDescriptorByte = kDescriptorQueryBytes - 1;

// The text whose offset is stored at `field`, or null for none. Callers have
// terminated the buffer at its last byte, so every text ends inside it.
char* TextAt(unsigned char* descriptor, std::uint32_t field) {
  const std::uint32_t offset = LoadLe32(descriptor + field);
  if (offset == 0 || offset >= kDescriptorQueryBytes) return nullptr;
  return reinterpret_cast<char*>(descriptor + offset);
}

std::string_view BusTag(std::uint32_t busType) {
  switch (busType) {
    case kBusType1394:
      return "[IEEE1394] ";
    case kBusTypeUsb:
      return "[USB] ";
    case kBusTypeRaid:
      return "[RAID] ";
    default:
      return "";
  }
}

// The pieces exactly as the descriptor holds them.
std::string RawDescription(unsigned char* descriptor) {
  std::string text(BusTag(LoadLe32(descriptor + kDescriptorBusTypeOffset)));
  for (const std::uint32_t field : {kDescriptorVendorOffset, kDescriptorProductOffset}) {
    if (const char* piece = TextAt(descriptor, field)) text += piece;
  }
  char* serial = TextAt(descriptor, kDescriptorSerialOffset);
  if (serial == nullptr) return text;
  const int length = static_cast<int>(std::strlen(serial));
  if (length < 4) return text;
  text += ' ';
  NormalizeSerial(serial, length);
  return text + serial;
}

}  // namespace

void DescribeDescriptor(unsigned char* descriptor, char* description) {
  const std::uint32_t size = LoadLe32(descriptor + kDescriptorSizeOffset);
  if (size < kDescriptorQueryBytes) descriptor[size] = 0;
  descriptor[kLastDescriptorByte] = 0;

  // Device texts reach every view of the drive list from here: made safe
  // once, and cut after whole characters.
  const std::string shown = DisplayText(RawDescription(descriptor), kDescriptionBytes - 1);
  std::memcpy(description, shown.c_str(), shown.size() + 1);
}

}  // namespace qv
