// The Windows file system behind the command line's inputs and outputs:
// paths into the device namespace and reserved device names are devices
// whatever exists, files are told apart by identity, and an output replaces
// its target only when committed.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/file_system.h"

namespace qv {
namespace {

// Makes a folder under the temporary path with the process ID in its name, so test runs going on
// at once keep apart. A folder that already exists is simply used again, since the result of
// CreateDirectoryA is not looked at. The returned path ends in a backslash, so a file name can be
// appended directly.
std::string TempFolder() {
  char path[MAX_PATH];
  GetTempPathA(sizeof path, path);
  std::string folder = std::string(path) + "qv_fs_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\";
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// string, the same as an empty file.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WindowsFileSystemTest, DeviceNamesAreDevicesWhereverTheyPoint) {
  FileSystem& files = RealFileSystem();
  for (const char* path :
       {"\\\\.\\PhysicalDrive0", "\\\\.\\PHYSICALDRIVE1", "\\\\?\\C:\\out.json",
        "//./PhysicalDrive0", "\\/.\\C:", "\\??\\C:\\out.json", "NUL", "nul.json",
        "C:\\folder\\CON", "com1.txt", "LPT9", "CONOUT$", "aux . ", "dir/PRN.log"}) {
    EXPECT_EQ(files.Inspect(path).kind, PathKind::kDevice) << path;
  }
  // A second colon names a stream inside a file, which counts as neither a device nor a regular
  // file.
  EXPECT_EQ(files.Inspect("C:\\out.json:stream").kind, PathKind::kOther);
  std::string text, error;
  FileId id;
  EXPECT_FALSE(files.ReadBounded("\\\\.\\PhysicalDrive0", 100, &text, &id, &error));
  EXPECT_EQ(error, "is a device, not a file");
}

TEST(WindowsFileSystemTest, OutputsReplaceTheirTargetWhenCommitted) {
  FileSystem& files = RealFileSystem();
  const std::string folder = TempFolder();
  const std::string target = folder + "out.json";
  std::ofstream(target, std::ios::binary) << "old";

  const PathFacts regular = files.Inspect(target);
  EXPECT_EQ(regular.kind, PathKind::kRegular);
  // Another letter case and an extra "." step still lead to the same file, so the identity must
  // match although the strings differ.
  EXPECT_EQ(files.Inspect(folder + ".\\OUT.JSON").id, regular.id);
  EXPECT_EQ(files.Inspect(folder).kind, PathKind::kDirectory);
  // A file that is not there yet still gets a name, folded to upper case, so spellings that differ
  // only in case compare equal.
  const PathFacts missing = files.Inspect(folder + "new.json");
  EXPECT_EQ(missing.kind, PathKind::kMissing);
  EXPECT_EQ(missing.name, "NEW.JSON");
  // Here the parent folder is absent too, which is told apart from a missing file in an existing
  // folder.
  EXPECT_EQ(files.Inspect(folder + "no\\new.json").kind, PathKind::kUnreachable);

  std::string error;
  {
    // The inner block ends the life of this output without a Commit, so the target must still hold
    // "old" afterwards.
    auto pending = files.CreateBeside(target, &error);
    ASSERT_NE(pending, nullptr) << error;
    pending->Write("never committed");
  }
  EXPECT_EQ(ReadAll(target), "old");
  auto pending = files.CreateBeside(target, &error);
  ASSERT_NE(pending, nullptr) << error;
  pending->Write("new");
  ASSERT_TRUE(pending->Commit(&error)) << error;
  EXPECT_EQ(ReadAll(target), "new");

  std::string text;
  FileId id;
  // The limit is inclusive: the three bytes of "new" pass a limit of 3 and are refused at 2.
  ASSERT_TRUE(files.ReadBounded(target, 3, &text, &id, &error)) << error;
  EXPECT_EQ(text, "new");
  EXPECT_EQ(id, files.Inspect(target).id);
  EXPECT_FALSE(files.ReadBounded(target, 2, &text, &id, &error));
  EXPECT_EQ(error, "is larger than 2 bytes");
  EXPECT_FALSE(files.ReadBounded(folder, 2, &text, &id, &error));
  EXPECT_EQ(error, "is a directory");

  DeleteFileA(target.c_str());
  // RemoveDirectoryA removes only an empty folder, so its success shows that neither the dropped
  // output nor the committed one left a temporary file.
  EXPECT_TRUE(RemoveDirectoryA(folder.c_str())) << "a temporary file stayed behind";
}

// UTF-8 names outside the ANSI code page (1252 under the test's Wine) name
// the same files as their wide spelling; what is no UTF-8 names nothing.
TEST(WindowsFileSystemTest, NamesInAnyLanguageAreFoundAndWritten) {
  FileSystem& files = RealFileSystem();
  const std::string base = TempFolder();
  // The wide name is built from code points and the one below from UTF-8 text, so the two
  // spellings check each other. Widening the base byte by byte is right for an ASCII temporary
  // path.
  const std::wstring wideFolder =
      std::wstring(base.begin(), base.end()) + L"\u51fa\u529b \u30d5\u30a9\u30eb\u30c0";
  ASSERT_TRUE(CreateDirectoryW(wideFolder.c_str(), nullptr));
  const std::string folder = base + "出力 フォルダ\\";
  EXPECT_EQ(files.Inspect(folder).kind, PathKind::kDirectory);
  for (const char* name : {"結果 ファイル.json", "modèle.svg"}) {
    SCOPED_TRACE(name);
    const std::string target = folder + name;
    EXPECT_EQ(files.Inspect(target).kind, PathKind::kMissing);
    std::string error;
    auto pending = files.CreateBeside(target, &error);
    ASSERT_NE(pending, nullptr) << error;
    // Each file holds its own name as content, 24 and 11 bytes in UTF-8, well under the read limit
    // of 100.
    pending->Write(name);
    ASSERT_TRUE(pending->Commit(&error)) << error;
    std::string text;
    FileId id;
    ASSERT_TRUE(files.ReadBounded(target, 100, &text, &id, &error)) << error;
    EXPECT_EQ(text, name);
    EXPECT_EQ(files.Inspect(target).kind, PathKind::kRegular);
  }
  std::string text, error;
  FileId id;
  // The byte E8 opens a three-byte sequence in UTF-8, but the letter l follows instead of a
  // continuation byte, so the path is malformed.
  EXPECT_FALSE(files.ReadBounded(folder + "mod\xe8le.json", 100, &text, &id, &error));
  EXPECT_EQ(error, "not a valid UTF-8 path");
  EXPECT_EQ(files.CreateBeside(folder + "mod\xe8le.json", &error), nullptr);
  EXPECT_EQ(error, "not a valid UTF-8 path");

  // Deleting by the wide names also proves where the files went: had a UTF-8 name been converted
  // wrongly, the file would remain and the folder could not be removed.
  DeleteFileW((wideFolder + L"\\\u7d50\u679c \u30d5\u30a1\u30a4\u30eb.json").c_str());
  DeleteFileW((wideFolder + L"\\mod\u00e8le.svg").c_str());
  EXPECT_TRUE(RemoveDirectoryW(wideFolder.c_str())) << "a file stayed behind";
  EXPECT_TRUE(RemoveDirectoryA(base.c_str()));
}

}  // namespace
}  // namespace qv
