#include <algorithm>
#include <cstring>
#include <string_view>

#include "drive/drive_description.h"
#include "drive/serial_number.h"
#include "platform/storage_descriptor.h"
#include "platform/byte_order.h"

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

// Appends to the description and keeps it within its buffer: what does not
// fit is dropped.
class DescriptionText {
 public:
  explicit DescriptionText(char* text) : text_(text) { text_[0] = '\0'; }

  // A null piece is an absent text.
  void Append(const char* piece) {
    if (piece != nullptr) Append(std::string_view(piece));
  }

  void Append(std::string_view piece) {
    const std::size_t take =
        std::min(piece.size(), kDescriptionBytes - 1 - length_);
    std::memcpy(text_ + length_, piece.data(), take);
    length_ += take;
    text_[length_] = '\0';
  }

 private:
  char* text_;
  std::size_t length_ = 0;
};

}  // namespace

void DescribeDescriptor(unsigned char* descriptor, char* description) {
  const std::uint32_t size = LoadLe32(descriptor + kDescriptorSizeOffset);
  if (size < kDescriptorQueryBytes) descriptor[size] = 0;
  descriptor[kLastDescriptorByte] = 0;

  DescriptionText text(description);
  text.Append(BusTag(LoadLe32(descriptor + kDescriptorBusTypeOffset)));
  text.Append(TextAt(descriptor, kDescriptorVendorOffset));
  text.Append(TextAt(descriptor, kDescriptorProductOffset));

  char* serial = TextAt(descriptor, kDescriptorSerialOffset);
  if (serial == nullptr) return;
  const int length = static_cast<int>(std::strlen(serial));
  if (length < 4) return;
  text.Append(" ");
  NormalizeSerial(serial, length);
  text.Append(serial);
}

}  // namespace qv
