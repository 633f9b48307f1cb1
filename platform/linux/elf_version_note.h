// The version block of a Linux executable: an ELF note in the section
// ".note.quenvarix.version", named "Quenvarix", of type 0x5156, whose 8
// descriptor bytes are two little-endian words, the file version's most
// significant (major << 16 | minor) and least significant
// (build << 16 | revision) halves.
//
// The block handed out is the note itself, in a fixed form: the three header
// words little-endian, the name padded to 12 bytes, the descriptor.
#pragma once

#include <cstdint>

#include "platform/linux/system_calls.h"

namespace qv {

inline constexpr std::uint32_t kVersionNoteType = 0x5156;
inline constexpr std::uint32_t kVersionNoteBytes = 32;

// Finds the version note in the ELF file (32- or 64-bit, either byte order)
// at `path` and writes the block into `block`. Every offset and size the file
// states is checked against what can be read; a file that is no ELF file, is
// cut short or carries no valid note gives false and `*error` (a Windows
// code).
bool ReadVersionNote(SystemCalls& calls, const char* path,
                     unsigned char (&block)[kVersionNoteBytes],
                     std::uint32_t* error);

// The two version words of a block that ReadVersionNote() filled; false when
// `block` holds no version note.
bool ParseVersionNote(const void* block, std::uint32_t* mostSignificant,
                      std::uint32_t* leastSignificant);

}  // namespace qv
