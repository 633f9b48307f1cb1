#include "drive/serial_number.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qv {
namespace {

struct SerialCase {
  const char* delivered;
  const char* shown;
};

class NormalizeSerialTest : public testing::TestWithParam<SerialCase> {};

TEST_P(NormalizeSerialTest, ShowsTheCleanedSerial) {
  std::string text = GetParam().delivered;
  NormalizeSerial(text.data(), static_cast<int>(text.size()));
  EXPECT_STREQ(text.c_str(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, NormalizeSerialTest,
    testing::Values(
        // Hexadecimal, two encoded spaces in front.
        SerialCase{"2020585a4b39373431345051", "ZX9K4741QP"},
        // Hexadecimal, two encoded spaces at the end.
        SerialCase{"585a4b393734313450512020", "ZX9K4741QP"},
        // Pair-exchanged, recognised by "W -D".
        SerialCase{"    W -DCW1A2B3C4D5E", "WD-WCA1B2C3D4E5"},
        SerialCase{"  9QX04R2T  ", "9QX04R2T"},
        // 0A is not printable: plain.
        SerialCase{"0A1B2C3D", "0A1B2C3D"},
        // Printable hex, but short and without 2020: plain.
        SerialCase{"4a4b4c4d", "4a4b4c4d"},
        // 26 digits decode to A..M; the seventh exchange takes the
        // terminator.
        SerialCase{"4142434445464748494A4B4C4D", "BADCFEHGJILK"},
        SerialCase{"    ", ""},
        // An odd count after the spaces drops the last character.
        SerialCase{"  W -DCW1", "WD-WC"},
        // An odd digit count: the last pair ends with the terminator.
        SerialCase{"20204142434", "BA@C"},
        // A byte above 0x7F is no digit, even among 26 digits.
        SerialCase{"4142434445464748494A4B4C4\xC4", "4142434445464748494A4B4C4\xC4"},
        // Only 0x20 is a space.
        SerialCase{"\t9QX04R2T\t", "\t9QX04R2T\t"}));

}  // namespace
}  // namespace qv
