/*
 * Writes and reads the packed bytes that hold a template's initial control contents. Encoder and
 * parser share the little-endian helpers and the rule that a control id of zero closes the list,
 * so an entry with id 0 does not survive a round trip.
 */
#include "ui/framework/dialog_init_data.h"

namespace qv::ui {

namespace {

void PutLittleEndian(std::vector<std::uint8_t>* out, std::uint32_t value,
                     int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

std::uint32_t GetLittleEndian(std::span<const std::uint8_t> data,
                              std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    // Widened before the shift: a byte of 0x80 or more moved up by 24 bits would not fit an int.
    value |= static_cast<std::uint32_t>(data[at + i]) << (8 * i);
  }
  return value;
}

}  // namespace

std::vector<std::uint8_t> EncodeDialogInitData(
    std::span<const DialogInitEntry> entries) {
  std::vector<std::uint8_t> out;
  for (const DialogInitEntry& entry : entries) {
    PutLittleEndian(&out, entry.controlId, 2);
    PutLittleEndian(&out, entry.message, 2);
    PutLittleEndian(&out, static_cast<std::uint32_t>(entry.data.size()), 4);
    out.insert(out.end(), entry.data.begin(), entry.data.end());
  }
  PutLittleEndian(&out, 0, 2);
  return out;
}

bool ParseDialogInitData(std::span<const std::uint8_t> data,
                         std::vector<DialogInitEntry>* entries) {
  entries->clear();
  std::size_t at = 0;
  while (true) {
    if (data.size() - at < 2) return false;
    const auto controlId = static_cast<std::uint16_t>(GetLittleEndian(data, at, 2));
    // Bytes behind the closing zero are ignored.
    if (controlId == 0) return true;
    if (data.size() - at < 8) return false;
    DialogInitEntry entry;
    entry.controlId = controlId;
    entry.message = static_cast<std::uint16_t>(GetLittleEndian(data, at + 2, 2));
    const std::uint32_t length = GetLittleEndian(data, at + 4, 4);
    at += 8;
    // Compared with what is left, since `at` stays within the data and the subtraction cannot
    // wrap. With 12 bytes and an entry at 0, 4 remain after the header, so a length of 5 fails.
    if (length > data.size() - at) return false;
    entry.data.assign(data.begin() + at, data.begin() + at + length);
    at += length;
    entries->push_back(std::move(entry));
  }
}

}  // namespace qv::ui
