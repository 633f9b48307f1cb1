/*
 * Builds a storage descriptor in the caller's buffer: a zeroed header, then the identity's texts
 * packed behind it, each found through an offset in the header.
 */
#include "platform/storage_descriptor.h"

#include <cstring>

#include "platform/byte_order.h"

namespace qv {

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
    // A skipped text keeps offset 0 from the memset, and a shorter one after it may still fit.
    // With 10 bytes left, 9 characters plus the terminator fit, 10 do not.
    if (t.text.empty() || length > outSize - end) continue;
    std::memcpy(bytes + end, t.text.c_str(), length);
    StoreLe32(bytes + t.field, end);
    end += static_cast<std::uint32_t>(length);
  }
  // Written last because the length depends on which texts fitted.
  StoreLe32(bytes + kDescriptorVersionOffset, end);
  StoreLe32(bytes + kDescriptorSizeOffset, end);
  StoreLe32(bytes + kDescriptorBusTypeOffset, identity.busType);
  return end;
}

}  // namespace qv
