// The resource script and the icon that the build writes from the layouts.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ui/main_dialog/dialog_layouts.h"
#include "ui/main_dialog/resource_ids.h"
#include "ui/resources/program_icon.h"
#include "ui/resources/resource_script.h"

namespace qv {
namespace {

// Splits at each newline and drops it. A newline at the very end adds no empty last line, because
// getline then finds nothing more to read.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines from `first` up to the next empty line.
std::vector<std::string> Block(const std::vector<std::string>& lines,
                               const std::string& first) {
  std::vector<std::string> block;
  bool inside = false;
  for (const std::string& line : lines) {
    if (line == first) inside = true;
    // The check for an empty line comes before the push, so the separator stays out of the block.
    // If `first` never occurs the result is empty, and the comparison in the calling test fails.
    if (inside && line.empty()) break;
    if (inside) block.push_back(line);
  }
  return block;
}

class ResourceScriptTest : public ::testing::Test {
 protected:
  // googletest makes a new fixture object for each test, so the script is written again every time
  // and no test can depend on another.
  const std::vector<std::string> lines = Lines(WriteResourceScript(
      ProgramDialogLayouts(), IDR_MAINFRAME, "/out/quenvarix.ico",
      kLanguageJapanese));
};

TEST_F(ResourceScriptTest, MainDialogTemplate) {
  const std::vector<std::string> expected = {
      "102 DIALOGEX 0, 0, 412, 271",
      "STYLE 0x90CA00C0",
      "EXSTYLE 0x00040000",
      "CAPTION L\"Quenvarix version \"",
      "FONT 10, L\"Terminal\", 400, 0, 128",
      "BEGIN",
      "  CONTROL L\"\", 1001, 0x0085, 0x50210003, 7, 24, 398, 195, 0x00000000",
      "  CONTROL L\"\\x958b\\x59cb\", 1000, 0x0080, 0x50010000, 7, 7, 50, 14, 0x00000000",
      "  CONTROL L\"\", 1002, 0x0081, 0x50B30104, 7, 42, 398, 222, 0x00000000",
      "  CONTROL L\"\", 1007, 0x0085, 0x50210003, 143, 7, 48, 35, 0x00000000",
      "  CONTROL L\"\\x30af\\x30ea\\x30c3\\x30d7\\x30dc\\x30fc\\x30c9\\x306b\\x30b3\\x30d4\\x30fc\", "
      "1005, 0x0080, 0x50010000, 193, 7, 100, 14, 0x00000000",
      "  CONTROL L\"\\x9589\\x3058\\x308b\", 1008, 0x0080, 0x50010000, 355, 7, 50, 14, 0x00000000",
      "  CONTROL L\"\\x8868\\x793a\\x3092\", -1, 0x0082, 0x50020000, 115, 8, 25, 8, 0x00000000",
      "END",
  };
  // The first expected row doubles as the search key. Comparing the whole block also checks the
  // order of the controls and catches an extra one.
  EXPECT_EQ(Block(lines, expected[0]), expected);
}

TEST_F(ResourceScriptTest, MainDialogInitialisationDataInJapanese) {
  // The data is cut every 16 bytes without regard to where an entry ends: the zero that closes the
  // first string opens the second row, and 34 bytes make rows of 16, 16 and 2.
  const std::vector<std::string> expected = {
      "LANGUAGE 0x11, 0x01",
      "102 DLGINIT",
      "BEGIN",
      "  \"\\xef\\x03\\x03\\x04\\x09\\x00\\x00\\x00\\x8c\\x8b\\x89\\xca\\x82\\xcc\\x82\\xdd\",",
      "  \"\\x00\\xef\\x03\\x03\\x04\\x07\\x00\\x00\\x00\\x82\\xb7\\x82\\xd7\\x82\\xc4\\x00\",",
      "  \"\\x00\\x00\"",
      "END",
  };
  // Searches for the second row, because the language statement above it occurs several times in
  // the script.
  const auto at = std::find(lines.begin(), lines.end(), expected[1]);
  ASSERT_NE(at, lines.end());
  // Takes one line before the match through five after it, seven lines as in `expected`. The
  // ASSERT must come first, since this range makes no sense around end().
  EXPECT_EQ(std::vector<std::string>(at - 1, at + 6), expected);
}

TEST_F(ResourceScriptTest, ExceptionDialogTemplate) {
  const std::vector<std::string> expected = {
      "130 DIALOGEX 0, 0, 298, 178",
      "STYLE 0x80C800C8",
      "EXSTYLE 0x00000000",
      "CAPTION L\"Quenvarix \\x4f8b\\x5916\\x767a\\x751f\"",
      "FONT 8, L\"MS Shell Dlg\", 400, 0, 128",
      "BEGIN",
      "  CONTROL L\"\\x30af\\x30ea\\x30c3\\x30d7\\x30dc\\x30fc\\x30c9\\x306b\\x30b3\\x30d4\\x30fc\", "
      "1004, 0x0080, 0x50010000, 7, 7, 108, 14, 0x00000000",
      "  CONTROL L\"\", 1003, 0x0081, 0x50A10084, 7, 43, 284, 128, 0x00000000",
      "  CONTROL L\"\\x9589\\x3058\\x308b\", 1, 0x0080, 0x50010001, 241, 7, 50, 14, 0x00000000",
      "  CONTROL L\"\\x3053\\x306e\\x30c6\\x30ad\\x30b9\\x30c8\\x3092\\x30b3\\x30d4\\x30fc"
      "\\x3057\\x3066\\x4f5c\\x8005\\x306b\\x5831\\x544a\\x3057\\x3066\\x304f\\x3060\\x3055"
      "\\x3044\\x3002\", -1, 0x0082, 0x50020201, 7, 28, 284, 8, 0x00000000",
      "END",
  };
  EXPECT_EQ(Block(lines, expected[0]), expected);
}

TEST_F(ResourceScriptTest, IconAndLanguages) {
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "128 ICON \"/out/quenvarix.ico\""),
            lines.end());
  // Every resource is preceded by the Japanese language statement.
  int languages = 0;
  for (const std::string& line : lines) {
    // With position 0, rfind can match only at the start of the line, which makes this a prefix
    // test.
    if (line.rfind("LANGUAGE", 0) == 0) {
      EXPECT_EQ(line, "LANGUAGE 0x11, 0x01");
      ++languages;
    }
  }
  EXPECT_EQ(languages, 4);  // icon, two dialogs, one initialisation block
}

// Reads `size` bytes, at most four, with the lowest byte first: 0x28 0x04 gives 0x0428. at()
// throws when the file is too short.
std::uint32_t Read(const std::vector<std::uint8_t>& bytes, std::size_t at,
                   int size) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) value |= bytes.at(at + i) << (8 * i);
  return value;
}

TEST(ProgramIconTest, TwoPalettedImagesWithTransparentCorners) {
  const std::vector<std::uint8_t> file =
      EncodeIconFile({PaintProgramIcon(32), PaintProgramIcon(16)});
  // A 6-byte header and two 16-byte directory entries make 38 bytes. This has to be an ASSERT,
  // because the loop below indexes the entries without a range check.
  ASSERT_GE(file.size(), 6u + 2 * 16);
  EXPECT_EQ(Read(file, 0, 2), 0u);
  EXPECT_EQ(Read(file, 2, 2), 1u);  // an icon
  EXPECT_EQ(Read(file, 4, 2), 2u);
  const int sizes[] = {32, 16};
  // Where the next image has to begin. It starts right after the directory, at 38, and moves on by
  // the size of each image.
  std::size_t end = 6 + 2 * 16;
  for (int i = 0; i < 2; ++i) {
    const std::size_t entry = 6 + 16 * i;
    const int size = sizes[i];
    EXPECT_EQ(file[entry], size);
    EXPECT_EQ(file[entry + 1], size);
    EXPECT_EQ(file[entry + 2], 0);      // 256 colours
    EXPECT_EQ(Read(file, entry + 6, 2), 8u);
    const std::uint32_t bytes = Read(file, entry + 8, 4);
    const std::uint32_t offset = Read(file, entry + 12, 4);
    EXPECT_EQ(offset, end);
    // One byte per pixel plus a one-bit mask whose rows are padded to four bytes: 32 * (32 + 4) =
    // 1152 for the large image, 16 * (16 + 4) = 320 for the small one.
    const std::uint32_t rows = size * (size + ((size + 31) / 32) * 4);
    EXPECT_EQ(bytes, 40u + 256 * 4 + rows);
    EXPECT_EQ(Read(file, offset, 4), 40u);
    EXPECT_EQ(Read(file, offset + 4, 4), static_cast<std::uint32_t>(size));
    // The icon format counts the colour rows and the mask rows together, hence twice the height.
    EXPECT_EQ(Read(file, offset + 8, 4), static_cast<std::uint32_t>(2 * size));
    EXPECT_EQ(Read(file, offset + 14, 2), 8u);
    end = offset + bytes;
  }
  // 38 + 2216 + 1384 = 3638, so nothing may follow the last image.
  EXPECT_EQ(end, file.size());

  for (const int size : sizes) {
    const IconImage image = PaintProgramIcon(size);
    EXPECT_TRUE(image.transparent.front());
    EXPECT_TRUE(image.transparent.back());
    // The pixel in the middle, for example index 32 * 16 + 16 = 528, must be opaque.
    EXPECT_FALSE(image.transparent[size * (size / 2) + size / 2]);
    const std::set<std::uint8_t> colours(image.pixels.begin(),
                                         image.pixels.end());
    EXPECT_GE(colours.size(), 6u) << size;
  }
}

}  // namespace
}  // namespace qv
