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

// The serial text as the description shows it, cleaned in place; null when
// there is none or it is too short to tell a drive apart.
const char* ShownSerial(unsigned char* descriptor) {
  char* serial = TextAt(descriptor, kDescriptorSerialOffset);
  if (serial == nullptr) return nullptr;
  const int length = static_cast<int>(std::strlen(serial));
  if (length < 4) return nullptr;
  NormalizeSerial(serial, length);
  return serial;
}

// The pieces exactly as the descriptor holds them.
std::string RawDescription(unsigned char* descriptor) {
  std::string text(BusTag(LoadLe32(descriptor + kDescriptorBusTypeOffset)));
  for (const std::uint32_t field : {kDescriptorVendorOffset, kDescriptorProductOffset}) {
    if (const char* piece = TextAt(descriptor, field)) text += piece;
  }
  const char* serial = ShownSerial(descriptor);
  if (serial == nullptr) return text;
  return text + ' ' + serial;
}

std::string_view WithoutSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Terminates the descriptor's last text inside the buffer.
void TerminateTexts(unsigned char* descriptor) {
  const std::uint32_t size = LoadLe32(descriptor + kDescriptorSizeOffset);
  if (size < kDescriptorQueryBytes) descriptor[size] = 0;
  descriptor[kLastDescriptorByte] = 0;
}

}  // namespace

void DescribeDescriptor(unsigned char* descriptor, char* description) {
  TerminateTexts(descriptor);
  // Device texts reach every view of the drive list from here: made safe
  // once, and cut after whole characters.
  const std::string shown = DisplayText(RawDescription(descriptor), kDescriptionBytes - 1);
  std::memcpy(description, shown.c_str(), shown.size() + 1);
}

DriveIdentity IdentifyDescriptor(unsigned char* descriptor) {
  TerminateTexts(descriptor);
  std::string model;
  for (const std::uint32_t field : {kDescriptorVendorOffset, kDescriptorProductOffset}) {
    const char* piece = TextAt(descriptor, field);
    const std::string_view text = WithoutSpaces(piece == nullptr ? "" : piece);
    if (text.empty()) continue;
    if (!model.empty()) model += ' ';
    model += text;
  }
  const char* serial = ShownSerial(descriptor);
  return {DisplayText(model), DisplayText(serial == nullptr ? "" : serial)};
}

}  // namespace qv
