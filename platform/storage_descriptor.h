// The storage device descriptor that the drive list is built from, in the
// byte layout of the Windows STORAGE_DEVICE_DESCRIPTOR. Layers that learn a
// device's identity some other way (Linux, the simulated drive) write it
// into this layout so that one parser serves every platform.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// Offsets of the fields that the parser reads.
inline constexpr std::uint32_t kDescriptorVersionOffset = 0;
inline constexpr std::uint32_t kDescriptorSizeOffset = 4;
inline constexpr std::uint32_t kDescriptorVendorOffset = 12;
inline constexpr std::uint32_t kDescriptorProductOffset = 16;
inline constexpr std::uint32_t kDescriptorRevisionOffset = 20;
inline constexpr std::uint32_t kDescriptorSerialOffset = 24;
inline constexpr std::uint32_t kDescriptorBusTypeOffset = 28;
inline constexpr std::uint32_t kDescriptorRawLengthOffset = 32;
inline constexpr std::uint32_t kDescriptorHeaderBytes = 36;

// Bus types that carry a tag in the drive list (STORAGE_BUS_TYPE values).
inline constexpr std::uint32_t kBusTypeUnknown = 0;
inline constexpr std::uint32_t kBusTypeScsi = 1;
inline constexpr std::uint32_t kBusTypeAtapi = 2;
inline constexpr std::uint32_t kBusTypeAta = 3;
inline constexpr std::uint32_t kBusType1394 = 4;
inline constexpr std::uint32_t kBusTypeUsb = 7;
inline constexpr std::uint32_t kBusTypeRaid = 8;
inline constexpr std::uint32_t kBusTypeSata = 11;
inline constexpr std::uint32_t kBusTypeNvme = 17;

// What a device says about itself; an empty text is left out (offset 0).
struct StorageIdentity {
  std::string vendor;
  std::string product;
  std::string revision;
  std::string serial;
  std::uint32_t busType = kBusTypeUnknown;
};

// Writes the descriptor of `identity` into `out` (`outSize` bytes): the
// header, then the texts one after another, each with its terminating zero,
// in the order vendor, product, revision, serial. `Version` and `Size` hold
// the descriptor's own length. A text that does not fit whole is left out.
// Returns the number of bytes written.
std::uint32_t BuildStorageDescriptor(const StorageIdentity& identity,
                                     void* out, std::uint32_t outSize);

}  // namespace qv
