#include "platform/storage_descriptor.h"

#include <cstring>

namespace qv {

namespace {

void PutU32(unsigned char* at, std::uint32_t value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
  at[2] = static_cast<unsigned char>(value >> 16);
  at[3] = static_cast<unsigned char>(value >> 24);
}

}  // namespace

std::uint32_t BuildStorageDescriptor(const StorageIdentity& identity,
                                     void* out, std::uint32_t outSize) {
  if (outSize < kDescriptorHeaderBytes) return 0;
  auto* bytes = static_cast<unsigned char*>(out);
  std::memset(bytes, 0, kDescriptorHeaderBytes);
  std::uint32_t end = kDescriptorHeaderBytes;
  const struct {
    const std::string& text;
    std::uint32_t field;
  } texts[] = {{identity.vendor, kDescriptorVendorOffset},
               {identity.product, kDescriptorProductOffset},
               {identity.revision, kDescriptorRevisionOffset},
               {identity.serial, kDescriptorSerialOffset}};
  for (const auto& t : texts) {
    const std::size_t length = t.text.size() + 1;
    if (t.text.empty() || length > outSize - end) continue;
    std::memcpy(bytes + end, t.text.c_str(), length);
    PutU32(bytes + t.field, end);
    end += static_cast<std::uint32_t>(length);
  }
  PutU32(bytes + kDescriptorVersionOffset, end);
  PutU32(bytes + kDescriptorSizeOffset, end);
  PutU32(bytes + kDescriptorBusTypeOffset, identity.busType);
  return end;
}

}  // namespace qv
