// errno values as the Windows error codes that LastError() reports.
#pragma once

#include <cstdint>

namespace qv {

// ERROR_TOO_MANY_OPEN_FILES, for a platform whose handle table is full.
inline constexpr std::uint32_t kErrorTooManyOpenFiles = 4;
// ERROR_INSUFFICIENT_BUFFER: the caller's area cannot take the answer.
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
// ERROR_IO_DEVICE: the request reached no answer from the device.
inline constexpr std::uint32_t kErrorIoDevice = 1117;
// ERROR_RESOURCE_TYPE_NOT_FOUND: a file without a version block.
inline constexpr std::uint32_t kErrorResourceTypeNotFound = 1813;

std::uint32_t WindowsErrorFromErrno(int error);

}  // namespace qv
