// Arbitrary descriptors and serial texts in buffers of exactly their size, so
// that a sanitizer build reports any access outside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "drive/drive_description.h"
#include "drive/serial_number.h"
#include "platform/storage_descriptor.h"

namespace qv {
namespace {

// Characters that steer the clean-up into each of its paths.
constexpr char kAlphabet[] = "0123456789abcdefABCDEF2020 W-D\t\x7F\x80\xC4\xFF";

// Source of random inputs for both tests. Its engine has a fixed seed and each test makes its own
// object, so with the same standard library a failing round comes back with the same data.
class RandomTexts {
 public:
  // Gives 0 to bound - 1. `bound` must be at least 1, because 0 would wrap around and allow the
  // whole 32-bit range.
  std::uint32_t Draw(std::uint32_t bound) {
    return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(engine_);
  }

  // The array's size includes its terminator, which is left out of the draw.
  char Character() { return kAlphabet[Draw(sizeof kAlphabet - 1)]; }

  // Plain, hexadecimal and pair-exchanged shapes, some of them spoilt.
  std::string Serial() {
    std::string text;
    switch (Draw(3)) {
      case 0:
        // Lengths mostly stay below 40, but one draw in ten allows up to 299.
        text.resize(Draw(Draw(10) == 0 ? 300 : 40));
        for (char& c : text) c = Character();
        break;
      case 1: {
        static const char kHex[] = "0123456789abcdef";
        // "2020" is two spaces in hexadecimal, which gives the decoded serial padding to trim at
        // this end and, further down, at the other.
        if (Draw(3) == 0) text = "2020";
        for (std::uint32_t n = Draw(30); n > 0; --n) {
          // 0x20 plus 0 to 0x5E covers printable ASCII up to 0x7E, written as two digits each.
          const std::uint32_t b = 0x20 + Draw(0x5F);
          text += kHex[b >> 4];
          text += kHex[b & 15];
        }
        if (Draw(3) == 0) text += "2020";
        // Losing one digit leaves an odd count that no longer splits into whole pairs; the next
        // line may put a character that is no digit among the rest.
        if (!text.empty() && Draw(3) == 0) text.pop_back();
        if (!text.empty() && Draw(4) == 0) text[Draw(text.size())] = Character();
        break;
      }
      default:
        // With its pairs exchanged "W -D" reads " WD-". An odd number of spaces in front shifts
        // the pairs, so that the pattern no longer falls on pair boundaries.
        text.assign(Draw(6), ' ');
        text += "W -D";
        for (std::uint32_t n = Draw(30); n > 0; --n) text += Character();
        break;
    }
    return text;
  }

  // Mostly plausible values, often ones at or past the buffer's end.
  std::uint32_t Offset() {
    // The cases are zero, one of the last 40 bytes, the end itself or up to two past it, any
    // 32-bit value, and, for the remaining two draws, anywhere in the buffer.
    switch (Draw(6)) {
      case 0: return 0;
      case 1: return kDescriptorQueryBytes - 1 - Draw(40);
      case 2: return kDescriptorQueryBytes + Draw(3);
      case 3: return static_cast<std::uint32_t>(engine_());
      default: return Draw(kDescriptorQueryBytes);
    }
  }

  std::mt19937& engine() { return engine_; }

 private:
  std::mt19937 engine_{20240611};
};

// Stores the lowest byte first, so 0x12345678 becomes 78 56 34 12, and works at any alignment.
void PutU32(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = (value >> (8 * i)) & 0xFF;
}

// Writes `text` at the offset stored in `field` as far as the buffer goes,
// with its terminator only when `terminated`.
void PlaceText(unsigned char* descriptor, std::uint32_t field,
               std::uint32_t offset, const std::string& text,
               bool terminated) {
  // The offset is stored even when it lies outside the buffer and no text can be placed, since
  // such offsets are part of what is tested.
  PutU32(descriptor + field, offset);
  if (offset >= kDescriptorQueryBytes) return;
  const std::size_t room = kDescriptorQueryBytes - offset;
  // `terminated` counts as 1 and takes in the NUL that c_str() supplies. With three bytes of room
  // "ABCD" is cut to "ABC" and gets no terminator.
  const std::size_t length = std::min(text.size() + terminated, room);
  std::memcpy(descriptor + offset, text.c_str(), length);
}

TEST(DescribeDescriptorRandomTest, StaysInsideBothBuffers) {
  RandomTexts random;
  for (int round = 0; round < 5000; ++round) {
    auto descriptor = std::make_unique<unsigned char[]>(kDescriptorQueryBytes);
    for (std::uint32_t i = 0; i < kDescriptorQueryBytes; ++i) {
      // Random bytes replace the zeros from make_unique, which would otherwise end an unterminated
      // text at once.
      descriptor[i] = static_cast<unsigned char>(random.engine()());
    }
    // Every fourth round leaves the terminator off all three texts.
    const bool terminated = round % 4 != 0;
    PutU32(&descriptor[kDescriptorSizeOffset], random.Offset());
    PlaceText(descriptor.get(), kDescriptorVendorOffset, random.Offset(),
              random.Serial(), terminated);
    PlaceText(descriptor.get(), kDescriptorProductOffset, random.Offset(),
              random.Serial(), terminated);
    PlaceText(descriptor.get(), kDescriptorSerialOffset, random.Offset(),
              random.Serial(), terminated);
    // Written last, so a text placed at a low offset cannot overwrite the bus type.
    PutU32(&descriptor[kDescriptorBusTypeOffset], random.Draw(20));

    auto description = std::make_unique<char[]>(kDescriptionBytes);
    // With no zero in the buffer beforehand, the one memchr looks for must have been written by
    // the call.
    std::memset(description.get(), 'x', kDescriptionBytes);
    DescribeDescriptor(descriptor.get(), description.get());
    ASSERT_NE(std::memchr(description.get(), 0, kDescriptionBytes), nullptr)
        << "round " << round;
  }
}

TEST(NormalizeSerialRandomTest, StaysInsideTheTextAndTrimsSpaces) {
  RandomTexts random;
  for (int round = 0; round < 20000; ++round) {
    const std::string serial = random.Serial();
    // Exactly the text and its terminator, while the length passed below leaves the terminator
    // out.
    auto text = std::make_unique<char[]>(serial.size() + 1);
    std::memcpy(text.get(), serial.c_str(), serial.size() + 1);

    NormalizeSerial(text.get(), static_cast<int>(serial.size()));
    const std::size_t shown = std::strlen(text.get());
    ASSERT_LE(shown, serial.size()) << serial;
    // An empty result has no first or last character, and shown - 1 would wrap around.
    if (shown > 0) {
      ASSERT_NE(text[0], ' ') << serial;
      ASSERT_NE(text[shown - 1], ' ') << serial;
    }
  }
}

}  // namespace
}  // namespace qv
