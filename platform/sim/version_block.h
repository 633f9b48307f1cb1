// The simulated executable's version block: the text "QVSIMVER", then the
// fixed file version's most and least significant double words, little
// endian. Only the simulated platform writes and reads it.
#pragma once

#include <cstdint>

namespace qv::sim {

inline constexpr std::uint32_t kVersionBlockBytes = 16;

// `packed` holds the most significant double word in its high half.
void WriteVersionBlock(std::uint64_t packed, void* block);

// False when `block` does not start with the marker.
bool ReadVersionBlock(const void* block, std::uint32_t* mostSignificant,
                      std::uint32_t* leastSignificant);

}  // namespace qv::sim
