// libFuzzer target: the drive description of arbitrary descriptor bytes, and
// the serial clean-up of arbitrary text. Both run in buffers of exactly their
// size so that AddressSanitizer sees any access outside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "drive/drive_description.h"
#include "drive/serial_number.h"

namespace {

void DescribeBytes(const std::uint8_t* data, std::size_t size) {
  auto descriptor =
      std::make_unique<unsigned char[]>(qv::kDescriptorQueryBytes);
  std::memcpy(descriptor.get(), data,
              size < qv::kDescriptorQueryBytes ? size
                                               : qv::kDescriptorQueryBytes);
  auto description = std::make_unique<char[]>(qv::kDescriptionBytes);
  qv::DescribeDescriptor(descriptor.get(), description.get());
  if (std::memchr(description.get(), 0, qv::kDescriptionBytes) == nullptr) {
    std::abort();
  }
}

void NormalizeText(const std::uint8_t* data, std::size_t size) {
  auto text = std::make_unique<char[]>(size + 1);
  std::memcpy(text.get(), data, size);
  text[size] = '\0';
  const std::size_t length = std::strlen(text.get());
  qv::NormalizeSerial(text.get(), static_cast<int>(length));
  if (std::strlen(text.get()) > length) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  DescribeBytes(data, size);
  NormalizeText(data, size);
  return 0;
}
