// The byte layouts of READ CAPACITY, shared by the code that builds the
// requests and reads the answers (drive/) and the layers that carry or
// answer them (Linux, the simulated drive).
#pragma once

#include <cstdint>

namespace qv {

// READ CAPACITY(10): CDB of 10 bytes; the answer is the last logical block
// address and the block length, each big-endian in 4 bytes.
inline constexpr unsigned char kReadCapacity10 = 0x25;
inline constexpr std::uint32_t kReadCapacity10Bytes = 8;

// READ CAPACITY(16): SERVICE ACTION IN(16) with service action 10h in bits
// 4-0 of byte 1 and the allocation length big-endian in bytes 10-13; the
// answer is the last logical block address in 8 bytes and the block length
// in 4, of 32 bytes in all.
inline constexpr unsigned char kServiceActionIn16 = 0x9E;
inline constexpr unsigned char kReadCapacity16Action = 0x10;
inline constexpr std::uint32_t kAllocationLengthOffset = 10;
inline constexpr std::uint32_t kReadCapacity16Bytes = 32;

inline bool IsReadCapacity16(const unsigned char* cdb) {
  return cdb[0] == kServiceActionIn16 && (cdb[1] & 0x1F) == kReadCapacity16Action;
}

}  // namespace qv
