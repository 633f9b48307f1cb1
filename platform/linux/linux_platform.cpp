/*
 * Serves Windows-style device, timing, memory and version calls with Linux system calls.
 * OpenDevice turns a drive path into a descriptor kept in a slot and hands out the slot's number
 * plus one as the handle. Later device calls go through Lookup to find that slot again, then act
 * on its descriptor, and DeviceControl passes each control code on to one of the Query methods.
 * Failures end in Fail, which stores a Windows error code that LastError reads back on the same
 * thread.
 */
#include "platform/linux/linux_platform.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/block_layouts.h"
#include "platform/byte_order.h"
#include "platform/drive_path.h"
#include "platform/file_time.h"
#include "platform/linux/block_rotational.h"
#include "platform/linux/device_identity.h"
#include "platform/linux/elf_version_note.h"
#include "platform/linux/scsi_pass_through.h"
#include "platform/linux/windows_errors.h"
#include "platform/rotation_layouts.h"
#include "platform/storage_descriptor.h"

namespace qv {

namespace {

// Written on failure and not cleared on success, so it means something only right after a call
// that failed on this thread.
thread_local std::uint32_t t_lastError = 0;

// Returns false so that a bool method can record the code and leave in one statement; methods with
// another result type call it and then return their own failure value.
bool Fail(std::uint32_t error) {
  t_lastError = error;
  return false;
}

// Has to run straight after the failed call, before anything else can change errno.
bool FailFromErrno() { return Fail(WindowsErrorFromErrno(errno)); }

std::int64_t Nanoseconds(clockid_t clock) {
  timespec now;
  clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The cast keeps the low 32 bits, so the count wraps about every 49.7 days: 5000000000 ms reads as
// 705032704. The unsigned difference of two readings stays right across one wrap.
std::uint32_t Milliseconds32(clockid_t clock) {
  return static_cast<std::uint32_t>(Nanoseconds(clock) / 1000000);
}

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kSeconds1601To1970 = 11644473600;

// STORAGE_PROPERTY_QUERY: StorageDeviceProperty, PropertyStandardQuery.
constexpr std::uint32_t kPropertyQueryBytes = 8;
// GET_LENGTH_INFORMATION: one 64-bit length.
constexpr std::uint32_t kDiskLengthBytes = 8;

}  // namespace

// Members are initialized in declaration order, so calls_ is ready when ListSysfsDrives uses it. A
// SystemCalls object passed in options is held by reference and must outlive the platform, whose
// destructor still closes descriptors through it.
LinuxPlatform::LinuxPlatform(const LinuxPlatformOptions& options)
    : calls_(options.calls != nullptr ? *options.calls : RealSystemCalls()),
      latencyPath_(options.devRoot + "/cpu_dma_latency"),
      drives_(ListSysfsDrives(calls_, options.sysfsRoot, options.devRoot,
                              &drivesWithoutMedium_)) {}

// No sysfs listing takes place here, so drivesWithoutMedium_ stays empty.
LinuxPlatform::LinuxPlatform(const std::vector<std::string>& devicePaths,
                             const LinuxPlatformOptions& options)
    : calls_(options.calls != nullptr ? *options.calls : RealSystemCalls()),
      latencyPath_(options.devRoot + "/cpu_dma_latency"),
      drives_(DrivesFromPaths(devicePaths, options.sysfsRoot)) {}

// Closes what callers left open. Free and busy slots hold negative values and are skipped.
LinuxPlatform::~LinuxPlatform() {
  EndPreciseTiming();
  for (Slot& slot : slots_) {
    const int fd = slot.fd.load();
    if (fd >= 0) calls_.Close(fd);
  }
}

// Handles 1 to 64 stand for slots 0 to 63, so 0 is no valid handle. A slot that is free or busy
// gives null, just like a handle out of range. The acquire load pairs with the release store in
// OpenDevice: whoever sees the descriptor also sees the drive and position written before it.
LinuxPlatform::Slot* LinuxPlatform::Lookup(DeviceHandle device) {
  if (device < 1 || device > static_cast<DeviceHandle>(kMaxOpenDevices)) {
    return nullptr;
  }
  Slot& slot = slots_[static_cast<std::size_t>(device - 1)];
  return slot.fd.load(std::memory_order_acquire) >= 0 ? &slot : nullptr;
}

DeviceHandle LinuxPlatform::OpenDevice(const char* path, std::uint32_t,
                                       std::uint32_t, std::uint32_t flags) {
  int drive = -1;
  if (!ParsePhysicalDrivePath(path, &drive) ||
      static_cast<std::size_t>(drive) >= drives_.size()) {
    Fail(kErrorFileNotFound);
    return kInvalidDevice;
  }
  // Read-only whatever the caller asked for: this program never writes to a
  // drive, and the capacity query needs only read access here.
  int openFlags = O_RDONLY | O_CLOEXEC;
  if (flags & kOpenNoBuffering) openFlags |= O_DIRECT;
  const int fd = calls_.Open(drives_[drive].devicePath.c_str(), openFlags);
  if (fd < 0) {
    FailFromErrno();
    return kInvalidDevice;
  }
  // The first free slot is claimed by swapping kFree for kBusy, which only one thread can win.
  // Drive and position are filled in while the slot is busy, and storing the descriptor last makes
  // the slot visible to Lookup.
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    // Set anew on each round, because a failed exchange overwrites it with the value it found.
    int expected = kFree;
    if (!slot.fd.compare_exchange_strong(expected, kBusy)) continue;
    slot.drive = drive;
    slot.position = 0;
    slot.fd.store(fd, std::memory_order_release);
    return static_cast<DeviceHandle>(i + 1);
  }
  // With all 64 slots taken no handle can refer to the new descriptor, so it would leak if it were
  // not closed here.
  calls_.Close(fd);
  Fail(kErrorTooManyOpenFiles);
  return kInvalidDevice;
}

bool LinuxPlatform::CloseDevice(DeviceHandle device) {
  Slot* slot = Lookup(device);
  if (slot == nullptr) return Fail(kErrorInvalidHandle);
  int fd = slot->fd.load(std::memory_order_acquire);
  // The exchange succeeds only while the slot still holds the descriptor just loaded, so of two
  // threads closing the same handle at once one closes it and the other gets an invalid handle
  // error.
  if (fd < 0 || !slot->fd.compare_exchange_strong(fd, kBusy)) {
    return Fail(kErrorInvalidHandle);
  }
  calls_.Close(fd);
  // Freed only after the close, so the slot cannot be claimed while its old descriptor is still
  // being closed.
  slot->fd.store(kFree, std::memory_order_release);
  return true;
}

// Sets an absolute byte offset from the start of the device without a system call; the next
// ReadDevice passes it to Pread. Neither the device size nor block alignment is checked here.
bool LinuxPlatform::SetDevicePosition(DeviceHandle device, std::int32_t low,
                                      std::int32_t* high) {
  Slot* slot = Lookup(device);
  if (slot == nullptr) return Fail(kErrorInvalidHandle);
  // Without a high half the low one is a signed distance, as on Windows.
  const std::int64_t highHalf = high != nullptr ? *high : (low < 0 ? -1 : 0);
  // The low half goes through an unsigned type so that its top bit is not spread over the high
  // half: high 0 with low 0x80000000 gives 2147483648, and high 1 with low 0 gives 4294967296. A
  // null high with low -1 gives -1, which is refused below.
  const std::int64_t offset = static_cast<std::int64_t>(
      static_cast<std::uint64_t>(highHalf) << 32 |
      static_cast<std::uint32_t>(low));
  if (offset < 0) return Fail(kErrorInvalidParameter);
  slot->position = offset;
  return true;
}

bool LinuxPlatform::ReadDevice(DeviceHandle device, void* buffer,
                               std::uint32_t bytes, std::uint32_t* bytesRead) {
  if (bytesRead != nullptr) *bytesRead = 0;
  Slot* slot = Lookup(device);
  if (slot == nullptr) return Fail(kErrorInvalidHandle);
  const int fd = slot->fd.load(std::memory_order_relaxed);
  // One call, never continued or repeated: the rest of a short transfer
  // would start at an offset that unbuffered I/O refuses, and a repeat after
  // a signal would fall inside the caller's timed interval. A short (the end
  // of the device) or interrupted transfer is one failed read.
  const ssize_t got = calls_.Pread(fd, buffer, bytes, slot->position);
  // An interrupted read has got == -1, passes this test and is caught by the next one, so it is
  // reported as a read fault.
  if (got < 0 && errno != EINTR) return FailFromErrno();
  if (got != static_cast<ssize_t>(bytes)) return Fail(kErrorReadFault);
  // Moves on only after a full transfer; after a failure the position still names the block that
  // could not be read.
  slot->position += got;
  if (bytesRead != nullptr) *bytesRead = bytes;
  return true;
}

bool LinuxPlatform::SendCommand(DeviceHandle device, DeviceCommand& command) {
  Slot* slot = Lookup(device);
  if (slot == nullptr) return Fail(kErrorInvalidHandle);
  std::uint32_t error = 0;
  // True means that the command got an answer, not that the drive accepted it: the SCSI status and
  // sense data are left in `command` for the caller to check.
  if (!ScsiPassThrough(calls_, slot->fd.load(std::memory_order_relaxed),
                       command, &error)) {
    return Fail(error);
  }
  return true;
}

bool LinuxPlatform::DeviceControl(DeviceHandle device, std::uint32_t code,
                                  const void* in, std::uint32_t inSize,
                                  void* out, std::uint32_t outSize,
                                  std::uint32_t* bytesReturned) {
  // Cleared before any check, so every failing path below reports 0 bytes.
  if (bytesReturned != nullptr) *bytesReturned = 0;
  Slot* slot = Lookup(device);
  if (slot == nullptr) return Fail(kErrorInvalidHandle);
  switch (code) {
    case kControlStorageQueryProperty:
      return QueryStorageProperty(*slot, in, inSize, out, outSize,
                                  bytesReturned);
    case kControlDiskLengthInfo:
      return QueryDiskLength(*slot, out, outSize, bytesReturned);
    case kControlDriveGeometry:
      return QueryGeometry(*slot, out, outSize, bytesReturned);
    default:
      return Fail(kErrorInvalidFunction);
  }
}

bool LinuxPlatform::QueryStorageProperty(const Slot& slot, const void* in,
                                         std::uint32_t inSize, void* out,
                                         std::uint32_t outSize,
                                         std::uint32_t* bytesReturned) {
  if (in == nullptr || inSize < kPropertyQueryBytes || out == nullptr) {
    return Fail(kErrorInvalidParameter);
  }
  // The input is an untyped buffer that may not be aligned for 32-bit access, so its two words,
  // property and query type, are copied out.
  std::uint32_t query[2];
  std::memcpy(query, in, sizeof query);
  const int fd = slot.fd.load(std::memory_order_relaxed);
  if (query[0] == kSeekPenaltyProperty && query[1] == 0) {
    const std::optional<bool> penalty =
        BlockLayerSeekPenalty(calls_, fd, drives_[slot.drive].sysfsPath);
    // An empty optional means that no answer is known, which is kept apart from an answer of "no
    // penalty".
    if (!penalty) return Fail(kErrorNotSupported);
    const std::uint32_t written =
        BuildSeekPenaltyDescriptor(*penalty, out, outSize);
    if (written == 0) return Fail(kErrorInsufficientBuffer);
    if (bytesReturned != nullptr) *bytesReturned = written;
    return true;
  }
  if (query[0] == kAlignmentProperty && query[1] == 0) {
    return QueryAlignment(fd, out, outSize, bytesReturned);
  }
  if (query[0] != 0 || query[1] != 0) return Fail(kErrorInvalidFunction);
  // Only a buffer too small for the header is refused. Beyond that, the count returned by
  // BuildStorageDescriptor tells the caller how much was written.
  if (outSize < kDescriptorHeaderBytes) return Fail(kErrorInsufficientBuffer);
  const StorageIdentity identity =
      QueryDeviceIdentity(calls_, fd, drives_[slot.drive].sysfsPath);
  const std::uint32_t written = BuildStorageDescriptor(identity, out, outSize);
  if (bytesReturned != nullptr) *bytesReturned = written;
  return true;
}

// The block layer's size in bytes, whatever the device's block length.
bool LinuxPlatform::QueryDiskLength(const Slot& slot, void* out,
                                    std::uint32_t outSize,
                                    std::uint32_t* bytesReturned) {
  if (out == nullptr || outSize < kDiskLengthBytes) {
    return Fail(kErrorInsufficientBuffer);
  }
  std::uint64_t bytes = 0;
  if (calls_.Ioctl(slot.fd.load(std::memory_order_relaxed), BLKGETSIZE64,
                   &bytes) < 0) {
    return FailFromErrno();
  }
  // Stored byte by byte in little-endian order, the layout a Windows caller expects.
  StoreLe64(out, bytes);
  if (bytesReturned != nullptr) *bytesReturned = kDiskLengthBytes;
  return true;
}

// The block layer's size and logical block length, as the drive geometry.
bool LinuxPlatform::QueryGeometry(const Slot& slot, void* out,
                                  std::uint32_t outSize,
                                  std::uint32_t* bytesReturned) {
  const int fd = slot.fd.load(std::memory_order_relaxed);
  std::uint64_t bytes = 0;
  int blockBytes = 0;
  if (calls_.Ioctl(fd, BLKGETSIZE64, &bytes) < 0 ||
      calls_.Ioctl(fd, BLKSSZGET, &blockBytes) < 0) {
    return FailFromErrno();
  }
  // Checked while still signed, since a negative length would turn into a huge one in the cast
  // below.
  if (blockBytes <= 0) return Fail(kErrorNotSupported);
  const std::uint32_t written = BuildDriveGeometry(
      bytes, static_cast<std::uint32_t>(blockBytes), out, outSize);
  if (written == 0) return Fail(kErrorInsufficientBuffer);
  if (bytesReturned != nullptr) *bytesReturned = written;
  return true;
}

// The block layer's logical and physical block lengths and alignment offset.
bool LinuxPlatform::QueryAlignment(int fd, void* out, std::uint32_t outSize,
                                   std::uint32_t* bytesReturned) {
  int logical = 0;
  int physical = 0;
  int alignment = 0;
  if (calls_.Ioctl(fd, BLKSSZGET, &logical) < 0 ||
      calls_.Ioctl(fd, BLKPBSZGET, &physical) < 0) {
    return FailFromErrno();
  }
  // A device without an alignment of its own is aligned at 0; -1 says that
  // its parts are not aligned alike.
  if (calls_.Ioctl(fd, BLKALIGNOFF, &alignment) < 0) alignment = 0;
  // An alignment of -1 has to stop here, as the cast below would make it 4294967295.
  if (logical <= 0 || physical <= 0 || alignment < 0) {
    return Fail(kErrorNotSupported);
  }
  const std::uint32_t written = BuildAlignmentDescriptor(
      static_cast<std::uint32_t>(logical), static_cast<std::uint32_t>(physical),
      static_cast<std::uint32_t>(alignment), out, outSize);
  if (written == 0) return Fail(kErrorInsufficientBuffer);
  if (bytesReturned != nullptr) *bytesReturned = written;
  return true;
}

std::uint32_t LinuxPlatform::LastError() { return t_lastError; }

// Returns zeroed, page-aligned memory, an alignment that also suits buffers for O_DIRECT reads.
// Zero bytes are refused, as is a size so large that the rounding below would overflow.
void* LinuxPlatform::AllocatePages(std::size_t bytes) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  if (bytes == 0 || bytes > SIZE_MAX - page) {
    Fail(kErrorInvalidParameter);
    return nullptr;
  }
  // Rounded up to whole pages, since aligned_alloc wants a multiple of the alignment: with
  // 4096-byte pages, 5000 bytes become 9095 / 4096 = 2 pages, or 8192 bytes.
  const std::size_t rounded = (bytes + page - 1) / page * page;
  void* pages = std::aligned_alloc(page, rounded);
  if (pages == nullptr) {
    Fail(kErrorNotEnoughMemory);
    return nullptr;
  }
  // Touching every page commits it now rather than during the timed reads.
  std::memset(pages, 0, rounded);
  return pages;
}

// Takes only pointers from AllocatePages, or null, which free ignores.
void LinuxPlatform::FreePages(void* pages) { std::free(pages); }

// The raw clock is not slewed by time synchronization, so measured intervals are not stretched or
// shrunk.
std::int64_t LinuxPlatform::PerformanceCounter() {
  return Nanoseconds(CLOCK_MONOTONIC_RAW);
}

// PerformanceCounter counts nanoseconds, so this has to stay at one thousand million per second.
std::int64_t LinuxPlatform::PerformanceFrequency() { return 1000000000; }

// This clock goes on counting while the machine is suspended, unlike the one behind
// MultimediaTime, so the two drift apart after a suspend.
std::uint32_t LinuxPlatform::TickCount() {
  return Milliseconds32(CLOCK_BOOTTIME);
}

std::uint32_t LinuxPlatform::MultimediaTime() {
  return Milliseconds32(CLOCK_MONOTONIC);
}

SystemTime LinuxPlatform::CurrentSystemTime() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // File time counts 100-nanosecond units from 1601, so seconds are multiplied by 10000000 and
  // nanoseconds divided by 100. The start of 1970 comes out as 116444736000000000.
  const std::uint64_t fileTime =
      static_cast<std::uint64_t>(now.tv_sec + kSeconds1601To1970) * 10000000 +
      static_cast<std::uint64_t>(now.tv_nsec) / 100;
  return FileTimeToCalendar(fileTime);
}

bool LinuxPlatform::SystemTimeToFileTime(const SystemTime& time,
                                         std::uint64_t* fileTime) {
  if (!CalendarToFileTime(time, fileTime)) return Fail(kErrorInvalidParameter);
  return true;
}

std::uint32_t LinuxPlatform::ModuleFileName(char* buffer, std::uint32_t size) {
  if (buffer == nullptr || size == 0) {
    Fail(kErrorInsufficientBuffer);
    return 0;
  }
  // readlink adds no NUL and cuts a long path without an error, so the length is checked before
  // the terminator is written. With size 16, a path of 15 characters fits and one of 16 is
  // refused.
  const ssize_t length = ::readlink("/proc/self/exe", buffer, size);
  if (length < 0) {
    FailFromErrno();
    return 0;
  }
  // A path that fills the buffer may have been cut: no room for the NUL.
  if (static_cast<std::uint32_t>(length) >= size) {
    Fail(kErrorInsufficientBuffer);
    return 0;
  }
  buffer[length] = '\0';
  return static_cast<std::uint32_t>(length);
}

// The size is fixed, but the note is still read in full so that a file without a readable one
// gives 0 and an error.
std::uint32_t LinuxPlatform::FileVersionInfoSize(const char* path) {
  unsigned char block[kVersionNoteBytes];
  std::uint32_t error = 0;
  if (!ReadVersionNote(calls_, path, block, &error)) {
    Fail(error);
    return 0;
  }
  return kVersionNoteBytes;
}

bool LinuxPlatform::FileVersionInfo(const char* path, std::uint32_t size,
                                    void* block) {
  if (block == nullptr) return Fail(kErrorInvalidParameter);
  if (size < kVersionNoteBytes) return Fail(kErrorInsufficientBuffer);
  // Read into a local array first, so the caller's block stays untouched when reading fails.
  unsigned char note[kVersionNoteBytes];
  std::uint32_t error = 0;
  if (!ReadVersionNote(calls_, path, note, &error)) return Fail(error);
  std::memcpy(block, note, sizeof note);
  return true;
}

// Works on a block filled by FileVersionInfo and opens no file. Null outputs and a block that does
// not parse give the same error.
bool LinuxPlatform::QueryFixedFileVersion(const void* block,
                                          std::uint32_t* mostSignificant,
                                          std::uint32_t* leastSignificant) {
  if (mostSignificant == nullptr || leastSignificant == nullptr ||
      !ParseVersionNote(block, mostSignificant, leastSignificant)) {
    return Fail(kErrorResourceTypeNotFound);
  }
  return true;
}

}  // namespace qv
