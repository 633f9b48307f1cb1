// Fixed-width integers at unaligned places in byte areas: the little-endian
// fields of Windows structures and the big-endian fields of SCSI replies.
#pragma once

#include <cstdint>

namespace qv {

inline std::uint32_t LoadLe32(const void* at) {
  const auto* b = static_cast<const unsigned char*>(at);
  // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 |
         static_cast<std::uint32_t>(b[3]) << 24;
}

inline void StoreLe16(void* at, std::uint16_t value) {
  auto* b = static_cast<unsigned char*>(at);
  b[0] = static_cast<unsigned char>(value);
  b[1] = static_cast<unsigned char>(value >> 8);
}

inline void StoreLe32(void* at, std::uint32_t value) {
  auto* b = static_cast<unsigned char*>(at);
  // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline std::uint32_t LoadBe32(const void* at) {
  const auto* b = static_cast<const unsigned char*>(at);
  return static_cast<std::uint32_t>(b[0]) << 24 |
         static_cast<std::uint32_t>(b[1]) << 16 |
         static_cast<std::uint32_t>(b[2]) << 8 | b[3];
}

inline void StoreBe32(void* at, std::uint32_t value) {
  auto* b = static_cast<unsigned char*>(at);
  // The shifts run 24, 16, 8, 0, so 0x12345678 is stored as 12 34 56 78.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

inline std::uint64_t LoadLe64(const void* at) {
  const auto* b = static_cast<const unsigned char*>(at);
  // The upper half lies in the last four bytes. It is widened before the shift, since shifting a
  // 32-bit value by 32 is undefined.
  return static_cast<std::uint64_t>(LoadLe32(b + 4)) << 32 | LoadLe32(b);
}

inline void StoreLe64(void* at, std::uint64_t value) {
  auto* b = static_cast<unsigned char*>(at);
  StoreLe32(b, static_cast<std::uint32_t>(value));
  StoreLe32(b + 4, static_cast<std::uint32_t>(value >> 32));
}

inline std::uint64_t LoadBe64(const void* at) {
  const auto* b = static_cast<const unsigned char*>(at);
  // Mirror of LoadLe64: here the upper half comes first in memory.
  return static_cast<std::uint64_t>(LoadBe32(b)) << 32 | LoadBe32(b + 4);
}

inline void StoreBe64(void* at, std::uint64_t value) {
  auto* b = static_cast<unsigned char*>(at);
  // The halves are swapped against StoreLe64, and StoreBe32 orders the bytes within each; both
  // must be big-endian for the eight bytes to read as one number.
  StoreBe32(b, static_cast<std::uint32_t>(value >> 32));
  StoreBe32(b + 4, static_cast<std::uint32_t>(value));
}

}  // namespace qv
