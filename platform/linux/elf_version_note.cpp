/*
 * Finds the version note in an ELF file and turns it into a fixed 32-byte block, which
 * ParseVersionNote() can decode without the file. The search reads the header, loads the section
 * name table, walks the sections for one with the right type and name, and then walks the notes
 * inside it. ElfFile hides the differences of class and byte order and passes its reads through
 * one range check. The header must be read first, since it sets the layout that later reads rely
 * on.
 */
#include "platform/linux/elf_version_note.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/linux/windows_errors.h"

namespace qv {

namespace {

constexpr char kSectionName[] = ".note.quenvarix.version";
constexpr char kNoteName[] = "Quenvarix";  // with its NUL, 10 bytes
constexpr std::uint32_t kNoteNameBytes = sizeof kNoteName;
// The 10 name bytes rounded up to a multiple of 4. Header 12, name 12 and descriptor 8 add up to
// the 32 bytes of kVersionNoteBytes, so these must change together.
constexpr std::uint32_t kNoteNamePadded = 12;
constexpr std::uint32_t kNoteDescriptorBytes = 8;
constexpr std::uint32_t kNoteHeaderBytes = 12;
constexpr std::uint32_t kSectionTypeNote = 7;   // SHT_NOTE
constexpr std::uint64_t kExtendedIndex = 0xFFFF;  // SHN_XINDEX
// Bounds on what a file may make us read; real executables stay far below.
constexpr std::uint64_t kMaxSections = 65536;
constexpr std::uint64_t kMaxNameTableBytes = 1u << 20;
constexpr std::uint64_t kMaxNoteSectionBytes = 1u << 16;

// The bytes are widened before the shift; at[3] << 24 on a promoted int could reach the sign bit.
std::uint32_t LittleEndian32(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) |
         static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 |
         static_cast<std::uint32_t>(at[3]) << 24;
}

void PutLittleEndian32(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

struct Section {
  std::uint64_t name = 0;
  std::uint64_t type = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t link = 0;
};

// Reader over one open file. It owns the descriptor and closes it when destroyed, hence no copies,
// which would close it twice. Callers must have had success from ReadHeader() before they use the
// other reading methods.
class ElfFile {
 public:
  ElfFile(SystemCalls& calls, int fd) : calls_(calls), fd_(fd) {}
  ~ElfFile() { calls_.Close(fd_); }
  ElfFile(const ElfFile&) = delete;
  ElfFile& operator=(const ElfFile&) = delete;

  // Reads the ELF header; false for anything that is not an ELF file with
  // section headers.
  bool ReadHeader() {
    unsigned char header[64];
    // The 16 identification bytes have the same layout in both classes and tell whether the full
    // header is 64 or 52 bytes long.
    if (!Read(0, header, 16)) return false;
    if (std::memcmp(header, "\x7f" "ELF", 4) != 0 || header[6] != 1) {
      return false;
    }
    if (header[4] != 1 && header[4] != 2) return false;
    if (header[5] != 1 && header[5] != 2) return false;
    is64_ = header[4] == 2;
    bigEndian_ = header[5] == 2;
    if (!Read(0, header, is64_ ? 64 : 52)) return false;
    sectionTable_ = is64_ ? Get(header + 0x28, 8) : Get(header + 0x20, 4);
    // Entry size, count and name table index are three adjacent 2-byte fields: at 0x3A, 0x3C and
    // 0x3E in 64-bit files, at 0x2E, 0x30 and 0x32 in 32-bit ones.
    const unsigned char* counts = header + (is64_ ? 0x3A : 0x2E);
    sectionEntryBytes_ = Get(counts, 2);
    sectionCount_ = Get(counts + 2, 2);
    nameTableIndex_ = Get(counts + 4, 2);
    if (sectionTable_ == 0 || sectionEntryBytes_ < (is64_ ? 64u : 40u)) {
      return false;
    }
    // Counts that do not fit the header live in section 0.
    if (sectionCount_ == 0 || nameTableIndex_ == kExtendedIndex) {
      Section first;
      // This works before the count is known because ReadSection() checks the index against
      // kMaxSections, not sectionCount_.
      if (!ReadSection(0, &first)) return false;
      if (sectionCount_ == 0) sectionCount_ = first.size;
      if (nameTableIndex_ == kExtendedIndex) nameTableIndex_ = first.link;
    }
    return sectionCount_ > 0 && sectionCount_ <= kMaxSections &&
           nameTableIndex_ < sectionCount_;
  }

  std::uint64_t sectionCount() const { return sectionCount_; }
  std::uint64_t nameTableIndex() const { return nameTableIndex_; }

  bool ReadSection(std::uint64_t index, Section* section) {
    unsigned char entry[64];
    // The bound also keeps the product below from overflowing: an index under 65536 times a 2-byte
    // entry size stays below 2^32.
    if (index >= kMaxSections) return false;
    if (!Read(sectionTable_, index * sectionEntryBytes_, entry,
              is64_ ? 64 : 40)) {
      return false;
    }
    section->name = Get(entry, 4);
    section->type = Get(entry + 4, 4);
    if (is64_) {
      section->offset = Get(entry + 0x18, 8);
      section->size = Get(entry + 0x20, 8);
      section->link = Get(entry + 0x28, 4);
    } else {
      section->offset = Get(entry + 0x10, 4);
      section->size = Get(entry + 0x14, 4);
      section->link = Get(entry + 0x18, 4);
    }
    return true;
  }

  // The contents of `section`, which must not be larger than `limit`.
  bool ReadContents(const Section& section, std::uint64_t limit,
                    std::vector<unsigned char>* contents) {
    // Checked before the resize, so a size stated by the file cannot demand a huge allocation.
    if (section.size > limit) return false;
    contents->resize(section.size);
    return Read(section.offset, 0, contents->data(), section.size);
  }

  std::uint64_t Get(const unsigned char* at, int bytes) const {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      // For bytes 01 02, big-endian shifts them by 8 and 0 and gives 0x0102; little-endian shifts
      // them by 0 and 8 and gives 0x0201.
      const int shift = 8 * (bigEndian_ ? bytes - 1 - i : i);
      value |= static_cast<std::uint64_t>(at[i]) << shift;
    }
    return value;
  }

 private:
  bool Read(std::uint64_t offset, void* buffer, std::uint64_t bytes) {
    return Read(offset, 0, buffer, bytes);
  }

  // Reads `bytes` at `base` + `offset`, refusing any range that does not
  // lie wholly inside what a file offset can name.
  bool Read(std::uint64_t base, std::uint64_t offset, void* buffer,
            std::uint64_t bytes) {
    constexpr std::uint64_t kMax = std::numeric_limits<off_t>::max();
    // Each test subtracts from kMax what the tests before it have already bounded, so no sum can
    // wrap around.
    if (base > kMax || offset > kMax - base || bytes > kMax - base - offset) {
      return false;
    }
    const ssize_t got =
        ReadFully(calls_, fd_, buffer, bytes, static_cast<off_t>(base + offset));
    // A short read counts as a failure, so a partly filled buffer is not taken for success.
    return got >= 0 && static_cast<std::uint64_t>(got) == bytes;
  }

  SystemCalls& calls_;
  int fd_;
  bool is64_ = false;
  bool bigEndian_ = false;
  std::uint64_t sectionTable_ = 0;
  std::uint64_t sectionEntryBytes_ = 0;
  std::uint64_t sectionCount_ = 0;
  std::uint64_t nameTableIndex_ = 0;
};

bool HasName(const std::vector<unsigned char>& names, std::uint64_t at,
             const char* wanted) {
  // The terminating NUL is compared as well, so a longer name that merely begins with the wanted
  // one does not match.
  const std::size_t length = std::strlen(wanted) + 1;
  return at < names.size() && names.size() - at >= length &&
         std::memcmp(names.data() + at, wanted, length) == 0;
}

// Walks the notes of one section for the version note.
bool FindVersionNote(const ElfFile& file,
                     const std::vector<unsigned char>& notes,
                     unsigned char (&block)[kVersionNoteBytes]) {
  const std::uint64_t size = notes.size();
  std::uint64_t at = 0;
  while (at + kNoteHeaderBytes <= size) {
    const unsigned char* header = notes.data() + at;
    const std::uint64_t nameBytes = file.Get(header, 4);
    const std::uint64_t descriptorBytes = file.Get(header + 4, 4);
    const std::uint64_t type = file.Get(header + 8, 4);
    const std::uint64_t name = at + kNoteHeaderBytes;
    // Name and descriptor are padded to 4 bytes: a note at 0 with a 10-byte name has its name at
    // 12, its descriptor at 24 and, with 8 descriptor bytes, its successor at 32. The 32-bit sizes
    // are held in 64 bits, so rounding up cannot wrap.
    const std::uint64_t descriptor = name + ((nameBytes + 3) & ~3ull);
    if (descriptor > size || descriptorBytes > size - descriptor) return false;
    if (nameBytes == kNoteNameBytes && type == kVersionNoteType &&
        descriptorBytes == kNoteDescriptorBytes &&
        std::memcmp(notes.data() + name, kNoteName, kNoteNameBytes) == 0) {
      // The header words are rewritten as little-endian even for a big-endian file, while the
      // descriptor is copied as it stands. Clearing first zeroes the two padding bytes after the
      // name.
      std::memset(block, 0, sizeof block);
      PutLittleEndian32(block, kNoteNameBytes);
      PutLittleEndian32(block + 4, kNoteDescriptorBytes);
      PutLittleEndian32(block + 8, kVersionNoteType);
      std::memcpy(block + kNoteHeaderBytes, kNoteName, kNoteNameBytes);
      std::memcpy(block + kNoteHeaderBytes + kNoteNamePadded,
                  notes.data() + descriptor, kNoteDescriptorBytes);
      return true;
    }
    at = descriptor + ((descriptorBytes + 3) & ~3ull);
  }
  return false;
}

bool FindInFile(ElfFile& file, unsigned char (&block)[kVersionNoteBytes]) {
  if (!file.ReadHeader()) return false;
  Section nameTable;
  std::vector<unsigned char> names;
  if (!file.ReadSection(file.nameTableIndex(), &nameTable) ||
      !file.ReadContents(nameTable, kMaxNameTableBytes, &names)) {
    return false;
  }
  std::vector<unsigned char> notes;
  for (std::uint64_t i = 0; i < file.sectionCount(); ++i) {
    Section section;
    // An unreadable section header ends the search, but a matching section without a valid note
    // does not; a later one may still hold it.
    if (!file.ReadSection(i, &section)) return false;
    if (section.type != kSectionTypeNote ||
        !HasName(names, section.name, kSectionName)) {
      continue;
    }
    if (file.ReadContents(section, kMaxNoteSectionBytes, &notes) &&
        FindVersionNote(file, notes, block)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool ReadVersionNote(SystemCalls& calls, const char* path,
                     unsigned char (&block)[kVersionNoteBytes],
                     std::uint32_t* error) {
  const int fd = calls.Open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = WindowsErrorFromErrno(errno);
    return false;
  }
  // ElfFile takes over fd here, so both returns below close it.
  ElfFile file(calls, fd);
  if (!FindInFile(file, block)) {
    *error = kErrorResourceTypeNotFound;
    return false;
  }
  return true;
}

bool ParseVersionNote(const void* block, std::uint32_t* mostSignificant,
                      std::uint32_t* leastSignificant) {
  if (block == nullptr) return false;
  const auto* bytes = static_cast<const unsigned char*>(block);
  // The block must have 32 readable bytes; no length is passed that could be checked.
  if (LittleEndian32(bytes) != kNoteNameBytes ||
      LittleEndian32(bytes + 4) != kNoteDescriptorBytes ||
      LittleEndian32(bytes + 8) != kVersionNoteType ||
      std::memcmp(bytes + kNoteHeaderBytes, kNoteName, kNoteNameBytes) != 0) {
    return false;
  }
  const unsigned char* descriptor = bytes + kNoteHeaderBytes + kNoteNamePadded;
  *mostSignificant = LittleEndian32(descriptor);
  *leastSignificant = LittleEndian32(descriptor + 4);
  return true;
}

}  // namespace qv
