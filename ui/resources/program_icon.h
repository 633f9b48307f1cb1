// The program's icon, drawn by code: a disk platter with its spindle, the
// head arm across it and a red arrow for the turning, on a dark case, at any
// size, with a 256-colour palette.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qv {

struct IconImage {
  int size = 0;
  std::array<std::uint32_t, 256> palette{};  // 0x00RRGGBB
  std::vector<std::uint8_t> pixels;          // palette indices, top row first
  std::vector<bool> transparent;             // the same order
};

IconImage PaintProgramIcon(int size);

// An .ico file holding `images` as 8-bit device-independent bitmaps with
// their transparency masks.
std::vector<std::uint8_t> EncodeIconFile(const std::vector<IconImage>& images);

}  // namespace qv
