/*
 * Builds small ELF images in memory, writes them to a temporary directory and asks the Linux
 * platform layer for the version held in their last note. BuildElf makes a valid image, 32- or
 * 64-bit in either byte order, and the field helpers of ElfImage tell a test where to overwrite a
 * single value before Text() turns the image into file contents. Valid images must give the
 * version back, while cut or damaged ones must give size 0. The size comes first, then the block
 * of that size, then the fixed version taken from the block.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/linux_platform.h"
#include "platform/linux/windows_errors.h"
#include "tests/platform/linux_temp_dir.h"

namespace qv {
namespace {

// A small ELF file: header, three section headers (null, names, notes),
// the section names, and a note section holding a GNU note and then the
// version note.
struct ElfImage {
  bool is64;
  bool bigEndian;
  std::vector<unsigned char> bytes;
  // Both offsets are set by BuildElf. The section helpers below count from sectionTable, so they
  // point into the ELF header until it is set.
  std::size_t sectionTable = 0;
  std::size_t versionNote = 0;

  std::size_t EntryBytes() const { return is64 ? 64 : 40; }
  std::size_t AddressBytes() const { return is64 ? 8 : 4; }

  // Writes the low `width` bytes of `value` in the image's byte order and grows the image when
  // needed. With width 4, 0x5156 becomes 00 00 51 56 in a big-endian image and 56 51 00 00 in a
  // little-endian one.
  void Put(std::size_t at, std::uint64_t value, std::size_t width) {
    if (bytes.size() < at + width) bytes.resize(at + width);
    for (std::size_t i = 0; i < width; ++i) {
      const std::size_t shift = 8 * (bigEndian ? width - 1 - i : i);
      bytes[at + i] = static_cast<unsigned char>(value >> shift);
    }
  }
  // Ignores the image's byte order and does not grow the image, so the four bytes must exist
  // already.
  void PutLittleEndian32(std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = value >> (8 * i);
  }

  // Header fields.
  std::size_t SectionTableField() const { return is64 ? 0x28 : 0x20; }
  // The entry size, the section count and the index of the names section are adjacent 2-byte
  // fields, which is why the next two helpers only add 2 and 4.
  std::size_t EntrySizeField() const { return is64 ? 0x3A : 0x2E; }
  std::size_t CountField() const { return EntrySizeField() + 2; }
  std::size_t NamesIndexField() const { return EntrySizeField() + 4; }
  // Section header fields.
  std::size_t Section(int index) const {
    return sectionTable + index * EntryBytes();
  }
  std::size_t NameField(int index) const { return Section(index); }
  std::size_t TypeField(int index) const { return Section(index) + 4; }
  std::size_t OffsetField(int index) const {
    return Section(index) + (is64 ? 0x18 : 0x10);
  }
  std::size_t SizeField(int index) const {
    return Section(index) + (is64 ? 0x20 : 0x14);
  }
  std::size_t LinkField(int index) const {
    return Section(index) + (is64 ? 0x28 : 0x18);
  }

  std::string Text() const { return std::string(bytes.begin(), bytes.end()); }
};

// Lays the parts out one after another and fills in the section headers last, when the offsets are
// known. For ELF64 the headers end at 256, the names start there, the notes start at 292, the
// version note at 312, and the image ends at 344. The version note has to stay last, because the
// test that cuts the file relies on it.
ElfImage BuildElf(bool is64, bool bigEndian) {
  ElfImage image{is64, bigEndian, {}};
  const std::size_t headerBytes = is64 ? 64 : 52;
  image.bytes.assign(headerBytes, 0);
  std::memcpy(image.bytes.data(), "\x7f" "ELF", 4);
  image.bytes[4] = is64 ? 2 : 1;
  image.bytes[5] = bigEndian ? 2 : 1;
  image.bytes[6] = 1;
  image.sectionTable = headerBytes;
  image.Put(image.SectionTableField(), image.sectionTable, image.AddressBytes());
  image.Put(image.EntrySizeField(), image.EntryBytes(), 2);
  image.Put(image.CountField(), 3, 2);
  image.Put(image.NamesIndexField(), 1, 2);
  // Section(3) is one past the last header, so this makes room for the whole table: 64 + 3 * 64 =
  // 256 bytes for ELF64. Section 0 stays all zero.
  image.bytes.resize(image.Section(3), 0);

  // The length is given because the text starts with a null byte and would otherwise end there.
  // The two names start at offsets 1 and 11, the values stored in the name fields below.
  const std::string names("\0.shstrtab\0.note.quenvarix.version\0", 35);
  const std::size_t namesAt = image.bytes.size();
  image.bytes.insert(image.bytes.end(), names.begin(), names.end());
  // Rounds up to a multiple of 4 for the notes: 256 + 35 = 291 becomes 292.
  image.bytes.resize((image.bytes.size() + 3) & ~std::size_t{3}, 0);

  const std::size_t notesAt = image.bytes.size();
  image.Put(notesAt, 4, 4);  // a GNU note first
  image.Put(notesAt + 4, 4, 4);
  image.Put(notesAt + 8, 1, 4);
  std::memcpy(image.bytes.data() + notesAt + 12, "GNU", 4);
  image.Put(notesAt + 16, 0, 4);
  // The first note takes 20 bytes: three 4-byte header fields, 4 bytes of name and 4 of
  // descriptor.
  image.versionNote = notesAt + 20;
  const std::size_t v = image.versionNote;
  // The name size counts the terminating null, 9 + 1 = 10. The name is padded to 12 bytes, so the
  // 8-byte descriptor starts at v + 24.
  image.Put(v, 10, 4);
  image.Put(v + 4, 8, 4);
  image.Put(v + 8, 0x5156, 4);
  // Makes room for the whole note first, since neither memcpy nor PutLittleEndian32 grows the
  // image.
  image.bytes.resize(v + 32, 0);
  std::memcpy(image.bytes.data() + v + 12, "Quenvarix", 10);
  // The descriptor is little-endian even in a big-endian image, so a reader must not apply the
  // file's byte order to it.
  image.PutLittleEndian32(v + 24, 0x00010002);  // 1.2
  image.PutLittleEndian32(v + 28, 0x00030004);  // .3.4

  const std::size_t width = image.AddressBytes();
  image.Put(image.NameField(1), 1, 4);
  image.Put(image.TypeField(1), 3, 4);  // SHT_STRTAB
  image.Put(image.OffsetField(1), namesAt, width);
  image.Put(image.SizeField(1), names.size(), width);
  image.Put(image.NameField(2), 11, 4);
  image.Put(image.TypeField(2), 7, 4);  // SHT_NOTE
  image.Put(image.OffsetField(2), notesAt, width);
  // The section covers both notes, 20 + 32 = 52 bytes, so a reader has to step over the first to
  // reach the second.
  image.Put(image.SizeField(2), image.bytes.size() - notesAt, width);
  return image;
}

class LinuxElfVersionNote : public ::testing::Test {
 protected:
  // Returns the size reported for a file with these contents; 0 means that no version was found.
  std::uint32_t SizeOf(const std::string& contents) {
    const std::string path = dir_.Write("file", contents);
    return platform_.FileVersionInfoSize(path.c_str());
  }

  TempDir dir_;
  LinuxPlatform platform_{std::vector<std::string>{}};
};

TEST_F(LinuxElfVersionNote, ReadsTheVersionFromEveryElfKind) {
  ASSERT_TRUE(dir_.ok());
  for (bool is64 : {false, true}) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(std::string(is64 ? "ELF64" : "ELF32") +
                   (bigEndian ? " big-endian" : " little-endian"));
      const std::string path =
          dir_.Write("program", BuildElf(is64, bigEndian).Text());
      const std::uint32_t size = platform_.FileVersionInfoSize(path.c_str());
      ASSERT_GT(size, 0u);
      std::vector<unsigned char> block(size);
      ASSERT_TRUE(platform_.FileVersionInfo(path.c_str(), size, block.data()));
      std::uint32_t most = 0;
      std::uint32_t least = 0;
      ASSERT_TRUE(platform_.QueryFixedFileVersion(block.data(), &most, &least));
      EXPECT_EQ(most, 0x00010002u);
      EXPECT_EQ(least, 0x00030004u);
    }
  }
}

// Counts too large for the ELF header live in section 0.
TEST_F(LinuxElfVersionNote, FollowsExtendedSectionCounts) {
  ASSERT_TRUE(dir_.ok());
  ElfImage image = BuildElf(true, false);
  // A count of 0 sends the reader to the size field of section 0, and a names index of 0xFFFF to
  // its link field. The real values, 3 and 1, are stored there.
  image.Put(image.CountField(), 0, 2);
  image.Put(image.NamesIndexField(), 0xFFFF, 2);
  image.Put(image.SizeField(0), 3, 8);
  image.Put(image.LinkField(0), 1, 4);
  EXPECT_GT(SizeOf(image.Text()), 0u);
}

TEST_F(LinuxElfVersionNote, EveryCutOfTheFileFindsNothing) {
  ASSERT_TRUE(dir_.ok());
  for (bool is64 : {false, true}) {
    const std::string whole = BuildElf(is64, false).Text();
    // Stops one byte short of the whole file. Even that longest cut loses a byte of the version
    // descriptor, so no prefix may count as valid.
    for (std::size_t length = 0; length < whole.size(); ++length) {
      EXPECT_EQ(SizeOf(whole.substr(0, length)), 0u) << length;
    }
  }
}

TEST_F(LinuxElfVersionNote, MalformedFilesFindNothing) {
  ASSERT_TRUE(dir_.ok());
  // Large enough that adding an offset or a size wraps around 64 bits. As the offset of the
  // 35-byte names it gives an end of 19, which a plain comparison with the file size would accept.
  const std::uint64_t kHuge = 0xFFFFFFFFFFFFFFF0ull;
  const struct {
    const char* what;
    void (*change)(ElfImage&);
  } cases[] = {
      {"not ELF", [](ElfImage& e) { e.bytes[1] = 'X'; }},
      {"unknown class", [](ElfImage& e) { e.bytes[4] = 3; }},
      {"unknown byte order", [](ElfImage& e) { e.bytes[5] = 0; }},
      {"no section table", [](ElfImage& e) { e.Put(e.SectionTableField(), 0, 8); }},
      {"section table past the end",
       [](ElfImage& e) { e.Put(e.SectionTableField(), kHuge, 8); }},
      {"entries too small", [](ElfImage& e) { e.Put(e.EntrySizeField(), 16, 2); }},
      {"no sections at all", [](ElfImage& e) { e.Put(e.CountField(), 0, 2); }},
      {"names index out of range",
       [](ElfImage& e) { e.Put(e.NamesIndexField(), 3, 2); }},
      {"names past the end", [](ElfImage& e) { e.Put(e.OffsetField(1), kHuge, 8); }},
      {"huge name table", [](ElfImage& e) { e.Put(e.SizeField(1), kHuge, 8); }},
      {"section name outside the names",
       [](ElfImage& e) { e.Put(e.NameField(2), 0x7FFFFFFF, 4); }},
      {"name cut by the table's end",
       [](ElfImage& e) { e.Put(e.SizeField(1), 20, 8); }},
      {"not a note section", [](ElfImage& e) { e.Put(e.TypeField(2), 1, 4); }},
      {"notes past the end", [](ElfImage& e) { e.Put(e.OffsetField(2), kHuge, 8); }},
      {"huge note section", [](ElfImage& e) { e.Put(e.SizeField(2), kHuge, 8); }},
      {"note section cut short",
       [](ElfImage& e) { e.Put(e.SizeField(2), 20 + 28, 8); }},
      {"name size wrong", [](ElfImage& e) { e.Put(e.versionNote, 9, 4); }},
      {"name size huge", [](ElfImage& e) { e.Put(e.versionNote, 0xFFFFFFFF, 4); }},
      {"descriptor size wrong", [](ElfImage& e) { e.Put(e.versionNote + 4, 4, 4); }},
      {"descriptor size huge",
       [](ElfImage& e) { e.Put(e.versionNote + 4, 0xFFFFFFFF, 4); }},
      {"other note type", [](ElfImage& e) { e.Put(e.versionNote + 8, 0x5157, 4); }},
      {"other note name", [](ElfImage& e) { e.bytes[e.versionNote + 16] = 'a'; }},
      {"first note overruns the section",
       [](ElfImage& e) { e.Put(e.versionNote - 16, 0x1000, 4); }},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh ELF64 little-endian image, so one change cannot hide another,
    // and the 8-byte writes in the table fit its address fields.
    ElfImage image = BuildElf(true, false);
    c.change(image);
    EXPECT_EQ(SizeOf(image.Text()), 0u) << c.what;
    EXPECT_EQ(platform_.LastError(), kErrorResourceTypeNotFound) << c.what;
  }
}

TEST_F(LinuxElfVersionNote, MissingFilesAndForeignBlocksFail) {
  ASSERT_TRUE(dir_.ok());
  EXPECT_EQ(platform_.FileVersionInfoSize((dir_.path() + "/none").c_str()), 0u);
  EXPECT_EQ(platform_.LastError(), kErrorFileNotFound);

  // This file does hold a version, so the refusal below is due to the 31-byte buffer alone.
  const std::string path = dir_.Write("program", BuildElf(true, false).Text());
  unsigned char small[31];
  EXPECT_FALSE(platform_.FileVersionInfo(path.c_str(), sizeof small, small));

  // A block of zeros did not come from FileVersionInfo and must be refused rather than read as
  // version 0.
  const unsigned char zeroes[32] = {};
  std::uint32_t most = 0;
  std::uint32_t least = 0;
  EXPECT_FALSE(platform_.QueryFixedFileVersion(zeroes, &most, &least));
}

}  // namespace
}  // namespace qv
