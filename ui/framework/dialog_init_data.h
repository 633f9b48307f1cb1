// A dialog template's initialisation data (resource type 240): entries of a
// 16-bit control id, a 16-bit message code, a 32-bit data length and the
// data, packed without padding, little-endian, ended by a 16-bit zero. The
// only message the dialogs use adds a zero-terminated code-page-932 string
// to a combo box.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv::ui {

inline constexpr std::uint16_t kDialogInitResourceType = 240;
inline constexpr std::uint16_t kDialogInitAddString = 0x0403;

struct DialogInitEntry {
  std::uint16_t controlId = 0;
  std::uint16_t message = 0;
  std::string data;  // the bytes as stored, terminating zero included
};

std::vector<std::uint8_t> EncodeDialogInitData(
    std::span<const DialogInitEntry> entries);

// False for data that ends inside an entry, lacks the closing zero, or
// holds an entry whose data is larger than what follows it.
bool ParseDialogInitData(std::span<const std::uint8_t> data,
                         std::vector<DialogInitEntry>* entries);

}  // namespace qv::ui
