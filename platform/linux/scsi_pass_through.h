// The Windows SCSI pass-through request, carried out on Linux.
//
// The request is the 44-byte SCSI_PASS_THROUGH header of 32-bit Windows,
// with the data and sense areas in the caller's output buffer at the offsets
// the header names. It goes to the device as an SG_IO request with the same
// command block. Only commands that read and change nothing are passed on,
// and only with data coming from the device: this layer never writes to a
// drive. ATA PASS-THROUGH (16) passes with IDENTIFY DEVICE as PIO data-in
// only; every other ATA command it could carry is refused.
//
// Block devices that answer no SCSI at all (virtio, NVMe, loop) still get
// READ CAPACITY(10) and (16) answered, from the block layer's size and
// logical block length, so the capacity query works on every disk.
#pragma once

#include <cstdint>

#include "platform/linux/system_calls.h"

namespace qv {

// Header offsets of the 32-bit SCSI_PASS_THROUGH.
inline constexpr std::uint32_t kPassThroughHeaderBytes = 44;
inline constexpr std::uint32_t kPassThroughLength = 0;            // u16
inline constexpr std::uint32_t kPassThroughScsiStatus = 2;        // u8
inline constexpr std::uint32_t kPassThroughCdbLength = 6;         // u8
inline constexpr std::uint32_t kPassThroughSenseLength = 7;       // u8
inline constexpr std::uint32_t kPassThroughDataIn = 8;            // u8
inline constexpr std::uint32_t kPassThroughTransferLength = 12;   // u32
inline constexpr std::uint32_t kPassThroughTimeout = 16;          // u32, s
inline constexpr std::uint32_t kPassThroughDataOffset = 20;       // u32
inline constexpr std::uint32_t kPassThroughSenseOffset = 24;      // u32
inline constexpr std::uint32_t kPassThroughCdb = 28;              // 16 bytes

// Carries out the request in `in` (the header) and writes the header with
// the status, sense length and transferred length set, the data and the
// sense into `out`; `in` and `out` may be the same area. Returns false and
// sets `*error` (a Windows code) when the request is malformed or refused or
// cannot be delivered.
bool ScsiPassThrough(SystemCalls& calls, int fd, const void* in,
                     std::uint32_t inSize, void* out, std::uint32_t outSize,
                     std::uint32_t* bytesReturned, std::uint32_t* error);

}  // namespace qv
