// The program's version text, read once from the running executable.
#pragma once

#include <cstdint>

namespace qv {

// "major.minor.build" of the executable's file version; "0.0.0" while it
// cannot be read (every call then tries again). The text stays valid and
// unchanged for the life of the program; callers neither free nor change it.
const char* GetVersionString();

// The packed file version (major, minor, build, revision, 16 bits each, most
// significant first), or 0 on any failure.
std::uint64_t ReadModuleFileVersion();

}  // namespace qv
