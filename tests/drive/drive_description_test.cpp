/*
 * Checks the one-line description of a drive and the separate model and serial labels, both read
 * from the bytes of a storage descriptor. Most cases start from a StorageIdentity that
 * DescriptorOf lays out as a descriptor, while the bounds tests fill a buffer with one letter and
 * set its fields through PutU32. Describe runs DescribeDescriptor on a copy and returns the text
 * up to its terminator. The same encoded serial goes through both routes and must come out alike.
 */
#include "drive/drive_description.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/storage_descriptor.h"

namespace qv {
namespace {

using Descriptor = std::vector<unsigned char>;

Descriptor DescriptorOf(const StorageIdentity& identity) {
  Descriptor descriptor(kDescriptorQueryBytes, 0);
  BuildStorageDescriptor(identity, descriptor.data(), kDescriptorQueryBytes);
  return descriptor;
}

void PutU32(Descriptor& descriptor, std::uint32_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) descriptor[at + i] = (value >> (8 * i)) & 0xFF;
}

// Takes the descriptor by value, so whatever the call does to the bytes, a test can change one
// field of its own copy and describe it again.
std::string Describe(Descriptor descriptor) {
  // The filler is not zero, so the terminator that ends the returned text has to come from the
  // call.
  std::string description(kDescriptionBytes, '\x7F');
  DescribeDescriptor(descriptor.data(), description.data());
  return description.c_str();
}

// `identity` lists vendor, product, a third text, serial and bus type. The third text, "1.0" in
// UsbDisk, does not show up in the description.
struct DescriptionCase {
  const char* name;
  StorageIdentity identity;
  const char* description;
};

class DescribeDescriptorTest : public testing::TestWithParam<DescriptionCase> {
};

TEST_P(DescribeDescriptorTest, JoinsTagVendorProductAndSerial) {
  EXPECT_EQ(Describe(DescriptorOf(GetParam().identity)),
            GetParam().description);
}

// Serials of up to three characters are dropped together with the space before them, while four
// spaces pass that limit and then trim to nothing, leaving "VP ". HexSerial decodes to "
// XZK97414PQ"; exchanging each pair of characters and trimming gives "ZX9K4741QP". Escape and
// non-ASCII bytes in TerminalControls come out as visible \x text.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, DescribeDescriptorTest,
    testing::Values(
        DescriptionCase{"UsbDisk",
                        {"ACME    ", "FD-2000", "1.0", "  9QX04R2T  ",
                         kBusTypeUsb},
                        "[USB] ACME    FD-2000 9QX04R2T"},
        DescriptionCase{"NoTexts", {"", "", "", "", kBusTypeSata}, ""},
        DescriptionCase{"Ieee1394", {"V", "P", "", "", kBusType1394},
                        "[IEEE1394] VP"},
        DescriptionCase{"Raid", {"V", "P", "", "", kBusTypeRaid},
                        "[RAID] VP"},
        DescriptionCase{"ScsiHasNoTag", {"V", "P", "", "", kBusTypeScsi}, "VP"},
        DescriptionCase{"OneCharacterSerial", {"V", "P", "", "S", 0}, "VP"},
        DescriptionCase{"TwoCharacterSerial", {"V", "P", "", "SN", 0}, "VP"},
        DescriptionCase{"ThreeCharacterSerial", {"V", "P", "", "SN1", 0},
                        "VP"},
        DescriptionCase{"FourSpaceSerial", {"V", "P", "", "    ", 0}, "VP "},
        DescriptionCase{"HexSerial",
                        {"", "P", "", "2020585a4b39373431345051", 0},
                        "P ZX9K4741QP"},
        // What a hostile device answers reaches no terminal raw.
        DescriptionCase{"TerminalControls",
                        {"\x1b]0;owned\x07", "P\xff\xfe", "", "\x1b[2J\x1b[2J", 0},
                        "\\x1b]0;owned\\x07P\\xff\\xfe \\x1b[2J\\x1b[2J"}),
    [](const testing::TestParamInfo<DescriptionCase>& info) {
      return info.param.name;
    });

// Texts whose offsets or Size reach the end of the buffer end there.
TEST(DescribeDescriptorBoundsTest, TextsEndAtTheBufferEnd) {
  // Filled with 'A', the buffer has no terminator that could end a text early.
  Descriptor descriptor(kDescriptorQueryBytes, 'A');
  PutU32(descriptor, kDescriptorSizeOffset, 0xFFFFFFFF);
  // Three bytes are left from here to the end, and two of them appear as "AA". The product starts
  // right at the end and adds nothing.
  PutU32(descriptor, kDescriptorVendorOffset, kDescriptorQueryBytes - 3);
  PutU32(descriptor, kDescriptorProductOffset, kDescriptorQueryBytes);
  // Within 16 of the 32-bit limit, so adding to this offset could wrap round to a small number.
  PutU32(descriptor, kDescriptorSerialOffset, 0xFFFFFFF0);
  PutU32(descriptor, kDescriptorBusTypeOffset, kBusTypeUsb);
  EXPECT_EQ(Describe(descriptor), "[USB] AA");

  // This Size lies below the vendor's offset, yet the text is the same: the buffer's end is what
  // limits it.
  PutU32(descriptor, kDescriptorSizeOffset, 100);
  EXPECT_EQ(Describe(descriptor), "[USB] AA");
}

// Even a well-formed descriptor can name more than the description holds.
TEST(DescribeDescriptorBoundsTest, KeepsTheFirst999Bytes) {
  // The tag takes 6 bytes, the two names 990 and the separating space 1, which makes 997 and
  // leaves room for two characters of the serial.
  const std::string vendor(600, 'V');
  const std::string product(390, 'P');
  EXPECT_EQ(
      Describe(DescriptorOf({vendor, product, "", "9QX04R2T", kBusTypeUsb})),
      "[USB] " + vendor + product + " 9Q");

  // All three texts start right after the header and have no terminator, so the vendor alone uses
  // up the 993 bytes that the tag leaves.
  Descriptor descriptor(kDescriptorQueryBytes, 'V');
  PutU32(descriptor, kDescriptorSizeOffset, kDescriptorQueryBytes);
  PutU32(descriptor, kDescriptorVendorOffset, kDescriptorHeaderBytes);
  PutU32(descriptor, kDescriptorProductOffset, kDescriptorHeaderBytes);
  PutU32(descriptor, kDescriptorSerialOffset, kDescriptorHeaderBytes);
  PutU32(descriptor, kDescriptorBusTypeOffset, kBusTypeUsb);
  EXPECT_EQ(Describe(descriptor), "[USB] " + std::string(993, 'V'));

  // A character that does not fit whole is left out, not cut.
  const std::string shorter(392, 'P');
  EXPECT_EQ(Describe(DescriptorOf({vendor, shorter + "\xe3\x81\x82", "", "", 0})),
            vendor + shorter + "\xe3\x81\x82");
  EXPECT_EQ(Describe(DescriptorOf({vendor, shorter + "\xe3\x81\x82", "", "",
                                   kBusTypeUsb})),
            "[USB] " + vendor + shorter);
}

// The labels of monitoring: padding gone, the same serial as the list's.
TEST(IdentifyDescriptorTest, ModelWithoutPaddingAndTheListsSerial) {
  // Vendor and product are trimmed and joined by one space, and a blank vendor leaves no space in
  // front. A serial of three characters gives an empty label, just as the description omits it.
  // Escape bytes become visible text, but a quotation mark passes unchanged.
  const struct {
    StorageIdentity identity;
    const char* model;
    const char* serial;
  } cases[] = {
      {{"ACME    ", "FD-2000 ", "1.0", "  9QX04R2T  ", kBusTypeUsb}, "ACME FD-2000", "9QX04R2T"},
      {{"", "  P  ", "", "2020585a4b39373431345051", 0}, "P", "ZX9K4741QP"},
      {{"    ", "", "", "SN1", 0}, "", ""},
      {{"\x1b[2J", "P\"", "", "", 0}, "\\x1b[2J P\"", ""},
  };
  for (const auto& c : cases) {
    Descriptor descriptor = DescriptorOf(c.identity);
    const DriveIdentity identity = IdentifyDescriptor(descriptor.data());
    EXPECT_EQ(identity.model, c.model) << c.identity.product;
    EXPECT_EQ(identity.serial, c.serial) << c.identity.serial;
  }
}

}  // namespace
}  // namespace qv
