// Error kinds of operating-system error codes (shared by both platforms).
#include "platform/platform_error.h"

namespace vor::platform {

ErrorKind KindOfOsError(uint32_t code) {
  switch (ClassifyOsError(code)) {
    case OsErrorClass::kInUse:
      return ErrorKind::kInUse;
    case OsErrorClass::kDiskFull:
      return ErrorKind::kDiskFull;
    default:
      return ErrorKind::kIo;
  }
}

uint32_t WriteFailureCode(int32_t written) {
  const uint32_t code = LastOsError();
  if (written < 0 && code != 0) return code;
  // A short write that succeeded may leave an unrelated earlier code behind:
  // only a failed call's code is its reason.
  return DiskFullOsError();
}

}  // namespace vor::platform
