// The one interface through which Quenvarix reaches the operating system.
//
// Everything the measurement code needs from the machine is here: raw device
// handles, page-aligned memory, the clocks, the asynchronous notice to the
// window that shows progress, and the running program's version block. The
// drive, probe and estimation code never call an operating system themselves.
//
// Three implementations exist: the real Win32 calls (platform/windows), real
// Linux block devices (platform/linux) and a simulated hard disk with a
// virtual clock (platform/sim). Wrappers that forward to another
// implementation (ForwardingPlatform) record traces or inject faults.
//
// Threading: one implementation is chosen with UsePlatform() before any
// worker thread starts and stays in place while workers run. Every method may
// be called from any thread; implementations that keep state say how they
// guard it. LastError() is per thread, as on Windows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/device_command.h"

namespace qv {

// An open device. Opaque: implementations keep a pointer or a native handle.
using DeviceHandle = std::intptr_t;
inline constexpr DeviceHandle kInvalidDevice = -1;

// Access rights, sharing and open flags, as the drive code names them.
enum : std::uint32_t {
  kAccessRead = 1u << 0,
  kAccessWrite = 1u << 1,
};
enum : std::uint32_t {
  kShareRead = 1u << 0,
  kShareWrite = 1u << 1,
};
enum : std::uint32_t {
  kOpenNoBuffering = 1u << 0,   // every read reaches the device
  kOpenWriteThrough = 1u << 1,  // no write-back caching on the handle
};

// Device control codes carried through DeviceControl(); the values are the
// Windows control codes so the Windows layer passes them on unchanged.
// IOCTL_DISK_GET_LENGTH_INFO: no input; the device's length in bytes as a
// little-endian 64-bit number. Read access suffices.
inline constexpr std::uint32_t kControlDiskLengthInfo = 0x0007405C;
inline constexpr std::uint32_t kControlStorageQueryProperty = 0x002D1400;
// IOCTL_DISK_GET_DRIVE_GEOMETRY_EX: no input; the drive's logical block
// length and size (platform/block_layouts.h). Read access suffices.
inline constexpr std::uint32_t kControlDriveGeometry = 0x000700A0;

// Error codes the layers report through LastError() (Windows values).
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorInvalidFunction = 1;
inline constexpr std::uint32_t kErrorReadFault = 30;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorNotSupported = 50;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
// ERROR_SEM_TIMEOUT: the device did not answer within a command's timeout.
inline constexpr std::uint32_t kErrorSemTimeout = 121;
// ERROR_IO_DEVICE: the request reached no usable answer from the device.
inline constexpr std::uint32_t kErrorIoDevice = 1117;

// A calendar time in UTC, field for field the Windows SYSTEMTIME.
struct SystemTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;      // 1..12
  std::uint16_t dayOfWeek = 0;  // 0 = Sunday
  std::uint16_t day = 0;        // 1..31
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
};

// Where progress notices go. On Windows the dialog's window wraps its HWND in
// one that posts a window message; elsewhere a NoticeQueue hands the values
// to a consuming thread. Post() never blocks on the receiver.
class NoticeTarget {
 public:
  virtual ~NoticeTarget() = default;
  // Returns false when the notice could not be queued; callers ignore it.
  virtual bool Post(std::uint32_t message, std::uintptr_t wParam,
                    std::intptr_t lParam) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- Raw devices -------------------------------------------------------
  // Opens an existing device by its Windows-style name ("\\.\PHYSICALDRIVE0"
  // or "\\.\PhysicalDrive0"; other layers map the number onto their own
  // drives). Returns kInvalidDevice and sets LastError() on failure.
  virtual DeviceHandle OpenDevice(const char* path, std::uint32_t access,
                                  std::uint32_t share,
                                  std::uint32_t flags) = 0;
  virtual bool CloseDevice(DeviceHandle device) = 0;

  // Moves the device position to the signed 64-bit offset whose low half is
  // `low` and whose high half is *high, from the start of the device. Returns
  // false when the position is refused (a negative offset, a bad handle);
  // the position is then unchanged.
  virtual bool SetDevicePosition(DeviceHandle device, std::int32_t low,
                                 std::int32_t* high) = 0;

  // One synchronous read of `bytes` at the current position, which then moves
  // past the bytes read. *bytesRead receives the count transferred.
  virtual bool ReadDevice(DeviceHandle device, void* buffer,
                          std::uint32_t bytes, std::uint32_t* bytesRead) = 0;

  // One command to the device (platform/device_command.h); the handle needs
  // read and write access, as the Windows pass-through does. Commands that
  // are not IsReadOnlyCommand() are refused with kErrorAccessDenied. True
  // when the device completed the command, whatever its status: the answer
  // fields tell. False, with LastError() set, when it was refused or never
  // reached the device or timed out (kErrorSemTimeout).
  virtual bool SendCommand(DeviceHandle device, DeviceCommand& command) = 0;

  // A device control request with the Windows in/out buffer conventions:
  // `in` and `out` may be the same area.
  virtual bool DeviceControl(DeviceHandle device, std::uint32_t code,
                             const void* in, std::uint32_t inSize, void* out,
                             std::uint32_t outSize,
                             std::uint32_t* bytesReturned) = 0;

  // The error code of the calling thread's last failed call.
  virtual std::uint32_t LastError() = 0;

  // --- Memory ------------------------------------------------------------
  // Committed, zero-filled, read-write, page-aligned memory, or null.
  virtual void* AllocatePages(std::size_t bytes) = 0;
  virtual void FreePages(void* pages) = 0;

  // --- Clocks ------------------------------------------------------------
  // A monotonic 64-bit tick count and its constant frequency (ticks/s).
  virtual std::int64_t PerformanceCounter() = 0;
  virtual std::int64_t PerformanceFrequency() = 0;
  // Two independent millisecond counters that wrap at 2^32.
  virtual std::uint32_t TickCount() = 0;
  virtual std::uint32_t MultimediaTime() = 0;
  // Wall-clock time, UTC.
  virtual SystemTime CurrentSystemTime() = 0;
  // 100-nanosecond intervals since 1601-01-01 UTC; false for a time that
  // does not name a valid calendar date.
  virtual bool SystemTimeToFileTime(const SystemTime& time,
                                    std::uint64_t* fileTime) = 0;

  // --- Program ---------------------------------------------------------
  // Paths are UTF-8.
  // The full path of the running executable into `buffer` (NUL-terminated);
  // returns its length in bytes, or 0 on failure (also when it does not fit).
  virtual std::uint32_t ModuleFileName(char* buffer, std::uint32_t size) = 0;
  // The size of the version block that the file at `path` carries, or 0 when
  // it carries none or cannot be read.
  virtual std::uint32_t FileVersionInfoSize(const char* path) = 0;
  // Copies that version block into `block` (`size` bytes).
  virtual bool FileVersionInfo(const char* path, std::uint32_t size,
                               void* block) = 0;
  // The fixed file version inside a block that FileVersionInfo() filled:
  // major << 16 | minor, and build << 16 | revision.
  virtual bool QueryFixedFileVersion(const void* block,
                                     std::uint32_t* mostSignificant,
                                     std::uint32_t* leastSignificant) = 0;

  // --- Rights ------------------------------------------------------------
  // Whether the calling thread's user may open the drives for reading:
  // membership of the built-in Administrators group on Windows; root, or
  // membership of the group that owns the block devices, on Linux. False
  // when it cannot be found out.
  virtual bool UserMayOpenDrives() = 0;

  // --- Timing precision --------------------------------------------------
  // Asks the system to wake the reader promptly after each read until
  // EndPreciseTiming: the CPUs kept out of deep idle on Linux, a 1 ms timer
  // on Windows. A power-management request, never a write to a drive. False
  // when it is not granted; the measurement goes on without it.
  virtual bool BeginPreciseTiming() = 0;
  virtual void EndPreciseTiming() = 0;
};

// Holds precise timing on the platform in use for its own lifetime.
class PreciseTimingHold {
 public:
  PreciseTimingHold();
  ~PreciseTimingHold();
  PreciseTimingHold(const PreciseTimingHold&) = delete;
  PreciseTimingHold& operator=(const PreciseTimingHold&) = delete;

 private:
  Platform& platform_;
  bool held_;
};

// The platform in use. Before UsePlatform() is called this is the native
// one of the build (Windows or Linux).
Platform& Os();

// Installs `platform` (not owned; it must outlive every later call) or, with
// null, returns to the native one. Call it before any worker thread starts.
void UsePlatform(Platform* platform);

// The build's native platform, created on first use.
Platform& NativePlatform();

}  // namespace qv
