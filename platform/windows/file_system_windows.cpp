/*
 * Inspects paths, reads input files up to a size limit and writes output files through temporary
 * ones. Inspect() and ReadBounded() refuse device names by their text alone, before anything is
 * opened, and judge what they do open by its handle. CreateBeside() makes a temporary file in the
 * target's directory; the pending file it returns collects bytes and is either renamed onto the
 * target by Commit() or deleted. Its path also sits in a global slot shared with the console
 * control handler, until the file is committed or discarded.
 */
#include <windows.h>

#include <atomic>
#include <cctype>
#include <string>

#include "platform/file_system.h"
#include "platform/windows/wide_text.h"

namespace qv {

namespace {

std::string ErrorText(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return "no such file";
    case ERROR_PATH_NOT_FOUND:
      return "no such file or directory";
    case ERROR_ACCESS_DENIED:
      return "permission denied";
    case ERROR_SHARING_VIOLATION:
      return "in use by another program";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "no space left on the disk";
    case ERROR_NO_UNICODE_TRANSLATION:
      return "not a valid UTF-8 path";
    default:
      return "error " + std::to_string(error);
  }
}

bool IsSlash(char c) { return c == '\\' || c == '/'; }

// "\\.\", "\\?\" and "\??\" in any mix of slashes open the device namespace
// (physical drives, volumes, pipes) instead of a file.
bool NamesDeviceNamespace(const std::string& path) {
  if (path.size() < 4) return false;
  if (IsSlash(path[0]) && IsSlash(path[1]) && (path[2] == '.' || path[2] == '?') &&
      IsSlash(path[3])) {
    return true;
  }
  return IsSlash(path[0]) && path[1] == '?' && path[2] == '?' && IsSlash(path[3]);
}

// CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$ and CONOUT$ name devices in
// every directory, with any extension and trailing dots or spaces.
bool NamesReservedDevice(const std::string& path) {
  std::size_t start = path.find_last_of("\\/:");
  start = start == std::string::npos ? 0 : start + 1;
  // The last path component is cut at its first point: "C:\logs\nul.txt" gives "nul", which
  // becomes "NUL" below. Without a point the count passed to substr() is huge and is clamped to
  // the end of the text.
  std::string stem = path.substr(start, path.find('.', start) - start);
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" ||
      stem == "CONIN$" || stem == "CONOUT$") {
    return true;
  }
  // The digit must be the fourth and last character: "COM1" is a device, "COM10" an ordinary name.
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
         std::isdigit(static_cast<unsigned char>(stem[3]));
}

// A colon after the drive letter names an alternate data stream of a file.
bool NamesStream(const std::string& path) {
  // Starting at index 2 skips the colon of "C:\a.txt"; in "a.txt:s" the one at index 5 is found.
  const std::size_t colon = path.find(':', 2);
  return colon != std::string::npos;
}

// The directory keeps its last slash so that a root stays a root: "C:\x" splits into "C:\" and
// "x". A bare name lies in ".", and "C:x" in "C:.", the current directory of that drive and not
// its root.
void SplitPath(const std::string& path, std::string* directory,
               std::string* name) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) {
    const bool drive = path.size() >= 2 && path[1] == ':';
    *directory = drive ? path.substr(0, 2) + "." : ".";
    *name = drive ? path.substr(2) : path;
  } else {
    *directory = path.substr(0, slash + 1);
    *name = path.substr(slash + 1);
  }
}

// CreateFileW of a UTF-8 path; a path that is no UTF-8 opens nothing.
HANDLE OpenPath(const std::string& path, DWORD access, DWORD share,
                DWORD disposition, DWORD flags) {
  std::wstring wide;
  if (!WidePath(path.c_str(), &wide)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(wide.c_str(), access, share, nullptr, disposition, flags,
                     nullptr);
}

// Opens `path` for nothing but its attributes; directories too.
HANDLE OpenForFacts(const std::string& path) {
  // Access 0 with full sharing gets along with programs that hold the file open, and CreateFileW
  // opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
  return OpenPath(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
}

// Classifies an open handle and fills id for disk files and directories only. A console or NUL is
// a character device, a pipe is kOther. Volume serial number and file index together tell whether
// two handles lead to the same file.
PathKind KindOf(HANDLE file, FileId* id) {
  if (GetFileType(file) != FILE_TYPE_DISK) {
    return GetFileType(file) == FILE_TYPE_CHAR ? PathKind::kDevice : PathKind::kOther;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return PathKind::kOther;
  id->volume = info.dwVolumeSerialNumber;
  id->index = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kDirectory
                                                            : PathKind::kRegular;
}

// Temporary files that Ctrl+C, Ctrl+Break or closing the console remove.
constexpr int kTemporarySlots = 8;
wchar_t g_temporaryPaths[kTemporarySlots][MAX_PATH];
std::atomic<bool> g_temporaryInUse[kTemporarySlots];

BOOL WINAPI RemoveTemporaries(DWORD) {
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (g_temporaryInUse[i].load()) DeleteFileW(g_temporaryPaths[i]);
  }
  return FALSE;  // and on to the default handler, which ends the process
}

// Claims a slot for the path and returns its index, or -1 when all are taken or the path with its
// terminator exceeds MAX_PATH units. The control handler is installed once, on the first call.
int TakeSlot(const std::wstring& path) {
  static const bool installed = SetConsoleCtrlHandler(RemoveTemporaries, TRUE);
  (void)installed;
  if (path.size() >= MAX_PATH) return -1;
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (g_temporaryInUse[i].load()) continue;
    path.copy(g_temporaryPaths[i], path.size());
    g_temporaryPaths[i][path.size()] = L'\0';
    // The flag is set last, so that the handler, which runs on a thread of its own, does not see a
    // half-copied path.
    g_temporaryInUse[i].store(true);
    return i;
  }
  return -1;
}

// Owns the open handle and the slot. INVALID_HANDLE_VALUE and slot -1 mark them as given up, so
// the destructor's Discard() does nothing after a Commit().
class WindowsPendingFile : public PendingFile {
 public:
  WindowsPendingFile(HANDLE file, int slot, std::wstring temporary,
                     std::wstring target)
      : file_(file), slot_(slot), temporary_(std::move(temporary)),
        target_(std::move(target)) {}

  ~WindowsPendingFile() override { Discard(); }

  void Write(std::string_view bytes) override {
    // The first error sticks: later writes do nothing and Commit() reports it. WriteFile takes a
    // 32-bit count, so the bytes go in pieces of at most 1 MiB; 2.5 MiB takes three calls when
    // each piece is written whole.
    while (error_ == 0 && !bytes.empty()) {
      const DWORD chunk = bytes.size() > 1u << 20 ? 1u << 20 : static_cast<DWORD>(bytes.size());
      DWORD written = 0;
      if (!WriteFile(file_, bytes.data(), chunk, &written, nullptr) || written == 0) {
        error_ = GetLastError();
        // A write that moves nothing and gives no error code would otherwise leave error_ at 0 and
        // pass for success.
        if (error_ == 0) error_ = ERROR_WRITE_FAULT;
        break;
      }
      bytes.remove_prefix(written);
    }
  }

  bool Commit(std::string* error) override {
    // Flush and close come before the rename, so that a failure in either leaves the old target in
    // place. The handle was also opened without sharing and would block the move.
    if (error_ == 0 && !FlushFileBuffers(file_)) error_ = GetLastError();
    if (!CloseHandle(file_) && error_ == 0) error_ = GetLastError();
    file_ = INVALID_HANDLE_VALUE;
    if (error_ == 0 &&
        !MoveFileExW(temporary_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error_ = GetLastError();
    }
    if (error_ != 0) {
      *error = ErrorText(error_);
      Discard();
      return false;
    }
    Release();
    return true;
  }

 private:
  void Discard() {
    // Closed first, because a file opened without sharing cannot be deleted while the handle is
    // open.
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (slot_ >= 0) DeleteFileW(temporary_.c_str());
    Release();
  }

  void Release() {
    if (slot_ >= 0) g_temporaryInUse[slot_].store(false);
    slot_ = -1;
  }

  HANDLE file_;
  int slot_;
  std::wstring temporary_;
  std::wstring target_;
  DWORD error_ = 0;
};

class WindowsFileSystem : public FileSystem {
 public:
  PathFacts Inspect(const std::string& path) override {
    PathFacts facts;
    if (NamesDeviceNamespace(path) || NamesReservedDevice(path)) {
      facts.kind = PathKind::kDevice;
      return facts;
    }
    if (NamesStream(path)) {
      facts.kind = PathKind::kOther;
      return facts;
    }
    const HANDLE file = OpenForFacts(path);
    if (file != INVALID_HANDLE_VALUE) {
      facts.kind = KindOf(file, &facts.id);
      CloseHandle(file);
      return facts;
    }
    // Saved now, since the calls below overwrite the thread's error code.
    const DWORD error = GetLastError();
    std::string directory;
    SplitPath(path, &directory, &facts.name);
    // The link itself is there, what it names is not.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (error == ERROR_FILE_NOT_FOUND && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      facts.problem = "is a symbolic link to a file that does not exist";
      return facts;
    }
    // A missing file in an existing directory is identified by the directory's id and its own name
    // in capitals, so "out.txt" and "OUT.TXT" in one directory give the same facts before either
    // exists. If the parent does not open as a directory, the error text stands.
    if (error == ERROR_FILE_NOT_FOUND && !facts.name.empty()) {
      const HANDLE parent = OpenForFacts(directory);
      if (parent != INVALID_HANDLE_VALUE) {
        const PathKind kind = KindOf(parent, &facts.id);
        CloseHandle(parent);
        if (kind == PathKind::kDirectory) {
          // Names differ in letter case only within the same file.
          for (char& c : facts.name) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          }
          facts.kind = PathKind::kMissing;
          return facts;
        }
      }
    }
    facts.problem = ErrorText(error);
    return facts;
  }

  PathFacts InspectStandardOutput() override {
    PathFacts facts;
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) {
      facts.problem = "no standard output";
    } else {
      // Redirected output yields the id of the file it goes to. The handle belongs to the process
      // and stays open.
      facts.kind = KindOf(output, &facts.id);
    }
    return facts;
  }

  bool ReadBounded(const std::string& path, std::size_t limit,
                   std::string* text, FileId* id, std::string* error) override {
    if (NamesDeviceNamespace(path) || NamesReservedDevice(path)) {
      *error = InputKindProblem(PathKind::kDevice);
      return false;
    }
    const HANDLE file = OpenPath(path, GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (file == INVALID_HANDLE_VALUE) {
      *error = ErrorText(GetLastError());
      return false;
    }
    const bool read = ReadOpen(file, limit, text, id, error);
    CloseHandle(file);
    return read;
  }

  std::unique_ptr<PendingFile> CreateBeside(const std::string& target,
                                            std::string* error) override {
    std::string directory, name;
    SplitPath(target, &directory, &name);
    if (!directory.empty() && !IsSlash(directory.back())) directory += '\\';
    std::wstring wideTarget;
    if (!WidePath(target.c_str(), &wideTarget)) {
      *error = ErrorText(ERROR_NO_UNICODE_TRANSLATION);
      return nullptr;
    }
    // The temporary lies in the target's directory because MoveFileExW, called without
    // MOVEFILE_COPY_ALLOWED, cannot move a file to another volume. A name already taken leads to
    // the next of 100 attempts; other errors end the search.
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::wstring temporary;
      WidePath((directory + TemporaryName(name, GetCurrentProcessId(), attempt)).c_str(),
               &temporary);
      const int slot = TakeSlot(temporary);
      if (slot < 0) {
        *error = "too many output files";
        return nullptr;
      }
      // CREATE_NEW never opens what is already there.
      const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        return std::make_unique<WindowsPendingFile>(file, slot, temporary,
                                                    wideTarget);
      }
      const DWORD why = GetLastError();
      g_temporaryInUse[slot].store(false);
      if (why != ERROR_FILE_EXISTS && why != ERROR_ALREADY_EXISTS) {
        *error = ErrorText(why);
        return nullptr;
      }
    }
    *error = "cannot find a free temporary name";
    return nullptr;
  }

 private:
  static bool ReadOpen(HANDLE file, std::size_t limit, std::string* text,
                       FileId* id, std::string* error) {
    *error = InputKindProblem(KindOf(file, id));
    // The kind is taken from the handle that is read, not from the path, so both concern the same
    // file.
    if (!error->empty()) return false;
    const std::string tooLong = "is larger than " + std::to_string(limit) + " bytes";
    text->clear();
    char chunk[65536];
    for (;;) {
      DWORD n = 0;
      if (!ReadFile(file, chunk, sizeof chunk, &n, nullptr)) {
        *error = ErrorText(GetLastError());
        return false;
      }
      if (n == 0) break;
      // Tested before the append, so text does not grow past limit; exactly limit bytes pass. With
      // a limit of 100000 a large file fails on its second full chunk, at 131072. After a failure
      // text may still hold earlier chunks.
      if (text->size() + n > limit) {
        *error = tooLong;
        return false;
      }
      text->append(chunk, n);
    }
    return true;
  }
};

}  // namespace

FileSystem& RealFileSystem() {
  static WindowsFileSystem files;
  return files;
}

}  // namespace qv
