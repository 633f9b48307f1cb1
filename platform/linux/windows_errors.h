// errno values as the Windows error codes that LastError() reports.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace qv {

// ERROR_TOO_MANY_OPEN_FILES, for a platform whose handle table is full.
inline constexpr std::uint32_t kErrorTooManyOpenFiles = 4;
// ERROR_RESOURCE_TYPE_NOT_FOUND: a file without a version block.
inline constexpr std::uint32_t kErrorResourceTypeNotFound = 1813;

std::uint32_t WindowsErrorFromErrno(int error);

}  // namespace qv
