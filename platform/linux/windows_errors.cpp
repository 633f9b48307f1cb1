/*
 * Folds several errno values into each of a few Windows codes, so the original errno cannot be
 * recovered from the result.
 */
#include "platform/linux/windows_errors.h"

#include <cerrno>

#include "platform/platform.h"

namespace qv {

std::uint32_t WindowsErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
      return kErrorFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrorAccessDenied;
    case EBADF:
      return kErrorInvalidHandle;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case EIO:
      return kErrorReadFault;
    case EINVAL:
    case EFAULT:
    case EOVERFLOW:
      return kErrorInvalidParameter;
    case ENOTTY:
    case EOPNOTSUPP:
      return kErrorNotSupported;
    // Zero lands here too and becomes kErrorInvalidFunction, so pass only the errno of a call that
    // failed.
    default:
      return kErrorInvalidFunction;
  }
}

}  // namespace qv
