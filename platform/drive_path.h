// Physical drive names in the Windows form, which every layer accepts.
#pragma once

namespace qv {

// Reads the drive number out of "\\.\PHYSICALDRIVE<n>" (any letter case, n a
// non-negative decimal number with nothing after it). Returns false for any
// other text.
bool ParsePhysicalDrivePath(const char* path, int* drive);

}  // namespace qv
