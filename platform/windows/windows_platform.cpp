/*
 * Carries out the program's platform calls with Win32: device access, drive commands, page memory,
 * clocks and the executable's version data. Paths arrive as UTF-8 and are widened before the call.
 * Device methods report failure as false or kInvalidDevice and leave the reason in the thread's
 * error code, which they set themselves where Windows has not. LastError() therefore has to be
 * asked on the same thread, before another call replaces the code.
 */
#include "platform/windows/windows_platform.h"

#include <windows.h>
#include <mmsystem.h>
#include <psapi.h>

#include <string>

#include "platform/windows/pass_through_areas.h"
#include "platform/windows/wide_text.h"

namespace qv {

namespace {

HANDLE ToHandle(DeviceHandle device) {
  return reinterpret_cast<HANDLE>(device);
}

DWORD DesiredAccess(std::uint32_t access) {
  DWORD desired = 0;
  if (access & kAccessRead) desired |= GENERIC_READ;
  if (access & kAccessWrite) desired |= GENERIC_WRITE;
  return desired;
}

DWORD ShareMode(std::uint32_t share) {
  // With no flag the mode stays 0, which denies others read and write access while the handle is
  // open.
  DWORD mode = 0;
  if (share & kShareRead) mode |= FILE_SHARE_READ;
  if (share & kShareWrite) mode |= FILE_SHARE_WRITE;
  return mode;
}

DWORD OpenFlags(std::uint32_t flags) {
  DWORD native = 0;
  if (flags & kOpenNoBuffering) native |= FILE_FLAG_NO_BUFFERING;
  if (flags & kOpenWriteThrough) native |= FILE_FLAG_WRITE_THROUGH;
  return native;
}

SYSTEMTIME ToNative(const SystemTime& t) {
  SYSTEMTIME s;
  s.wYear = t.year;
  s.wMonth = t.month;
  s.wDayOfWeek = t.dayOfWeek;
  s.wDay = t.day;
  s.wHour = t.hour;
  s.wMinute = t.minute;
  s.wSecond = t.second;
  s.wMilliseconds = t.milliseconds;
  return s;
}

}  // namespace

DeviceHandle WindowsPlatform::OpenDevice(const char* path,
                                         std::uint32_t access,
                                         std::uint32_t share,
                                         std::uint32_t flags) {
  std::wstring wide;
  if (!WidePath(path, &wide)) {
    SetLastError(ERROR_INVALID_NAME);
    return kInvalidDevice;
  }
  const HANDLE handle =
      CreateFileW(wide.c_str(), DesiredAccess(access), ShareMode(share), nullptr,
                  OPEN_EXISTING, OpenFlags(flags), nullptr);
  if (handle == INVALID_HANDLE_VALUE) return kInvalidDevice;
  return reinterpret_cast<DeviceHandle>(handle);
}

bool WindowsPlatform::CloseDevice(DeviceHandle device) {
  return CloseHandle(ToHandle(device)) != 0;
}

bool WindowsPlatform::SetDevicePosition(DeviceHandle device, std::int32_t low,
                                        std::int32_t* high) {
  // Without a high half the call takes `low` as a signed distance.
  LONG nativeHigh = high != nullptr ? *high : 0;
  // With a high half the two form one 64-bit offset, and low counts as its unsigned lower 32 bits:
  // byte 0x180000000 is high 1 and low 0x80000000, which is negative as an int32. nativeHigh
  // brings back the high half of the new position.
  const DWORD result = SetFilePointer(
      ToHandle(device), low, high != nullptr ? &nativeHigh : nullptr,
      FILE_BEGIN);
  // A position whose low half is all ones comes back as the failure value
  // too; the call then leaves NO_ERROR as the thread's error.
  if (result == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
    return false;
  }
  if (high != nullptr) *high = nativeHigh;
  return true;
}

bool WindowsPlatform::ReadDevice(DeviceHandle device, void* buffer,
                                 std::uint32_t bytes,
                                 std::uint32_t* bytesRead) {
  DWORD transferred = 0;
  const BOOL ok =
      ReadFile(ToHandle(device), buffer, bytes, &transferred, nullptr);
  *bytesRead = 0;
  if (!ok) return false;
  // A short transfer (the end of the device) is one failed read, as on
  // every other platform.
  if (transferred != bytes) {
    // ReadFile itself succeeded, so the error code has to be set here. A read of 65536 bytes with
    // 4096 left fails and reports 0 bytes.
    SetLastError(ERROR_READ_FAULT);
    return false;
  }
  *bytesRead = transferred;
  return true;
}

bool WindowsPlatform::SendCommand(DeviceHandle device, DeviceCommand& command) {
  // Tested before the route is chosen, so that the check holds for both pass-throughs.
  if (!IsReadOnlyCommand(command)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  DWORD returned = 0;
  if (command.route == CommandRoute::kAtaPort) {
    AtaPassThroughArea area;
    DWORD size = 0;
    if (!BuildAtaArea(command, &area, &size)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    if (!DeviceIoControl(ToHandle(device), IOCTL_ATA_PASS_THROUGH, &area, size,
                         &area, size, &returned, nullptr)) {
      return false;
    }
    ReadAtaArea(area, command);
    return true;
  }
  ScsiPassThroughArea area;
  DWORD inSize = 0;
  DWORD outSize = 0;
  if (!BuildScsiArea(command, &area, &inSize, &outSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!DeviceIoControl(ToHandle(device), IOCTL_SCSI_PASS_THROUGH, &area,
                       inSize, &area, outSize, &returned, nullptr)) {
    return false;
  }
  ReadScsiArea(area, command);
  // True says only that the command was answered; a failure reported by the drive is in the status
  // and sense filled in above.
  return true;
}

bool WindowsPlatform::DeviceControl(DeviceHandle device, std::uint32_t code,
                                    const void* in, std::uint32_t inSize,
                                    void* out, std::uint32_t outSize,
                                    std::uint32_t* bytesReturned) {
  DWORD returned = 0;
  const BOOL ok =
      DeviceIoControl(ToHandle(device), code, const_cast<void*>(in), inSize,
                      out, outSize, &returned, nullptr);
  *bytesReturned = returned;
  return ok != 0;
}

std::uint32_t WindowsPlatform::LastError() { return GetLastError(); }

void* WindowsPlatform::AllocatePages(std::size_t bytes) {
  // The pages come zeroed and page-aligned; unbuffered reads need a buffer with at least sector
  // alignment. Null on failure.
  return VirtualAlloc(nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
}

void WindowsPlatform::FreePages(void* pages) {
  // MEM_RELEASE demands size 0 and the very address that AllocatePages() returned.
  if (pages != nullptr) VirtualFree(pages, 0, MEM_RELEASE);
}

std::int64_t WindowsPlatform::PerformanceCounter() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  // Ticks, to be divided by PerformanceFrequency(): 25000000 ticks at 10000000 a second are 2.5
  // seconds.
  return count.QuadPart;
}

std::int64_t WindowsPlatform::PerformanceFrequency() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart;
}

// Milliseconds in 32 bits, which wrap to 0 after about 49.7 days; an unsigned difference of two
// readings stays right across one wrap.
std::uint32_t WindowsPlatform::TickCount() { return GetTickCount(); }

std::uint32_t WindowsPlatform::MultimediaTime() { return timeGetTime(); }

bool WindowsPlatform::BeginPreciseTiming() {
  // The flag turns repeated calls into one request, since each timeBeginPeriod needs a matching
  // timeEndPeriod. Calls are not counted: after two begins the first end gives the precision up.
  if (precise_.exchange(true)) return true;
  if (timeBeginPeriod(1) == TIMERR_NOERROR) return true;
  // Taken back so that EndPreciseTiming() does not end a period that never began.
  precise_ = false;
  return false;
}

void WindowsPlatform::EndPreciseTiming() {
  if (precise_.exchange(false)) timeEndPeriod(1);
}

SystemTime WindowsPlatform::CurrentSystemTime() {
  SYSTEMTIME s;
  GetSystemTime(&s);
  SystemTime t;
  t.year = s.wYear;
  t.month = s.wMonth;
  t.dayOfWeek = s.wDayOfWeek;
  t.day = s.wDay;
  t.hour = s.wHour;
  t.minute = s.wMinute;
  t.second = s.wSecond;
  t.milliseconds = s.wMilliseconds;
  return t;
}

bool WindowsPlatform::SystemTimeToFileTime(const SystemTime& time,
                                           std::uint64_t* fileTime) {
  const SYSTEMTIME native = ToNative(time);
  FILETIME converted;
  // The leading :: picks the Windows function; without it the name would mean this method. A date
  // such as 30 February fails and leaves fileTime untouched.
  if (!::SystemTimeToFileTime(&native, &converted)) return false;
  *fileTime = static_cast<std::uint64_t>(converted.dwHighDateTime) << 32 |
              converted.dwLowDateTime;
  return true;
}

// The wide-character calls throughout: the ANSI ones turn a folder name
// outside the system's code page into question marks, a path that no longer
// names the file.
std::uint32_t WindowsPlatform::ModuleFileName(char* buffer,
                                              std::uint32_t size) {
  // A path that fits in `size` bytes of UTF-8 has fewer than `size` UTF-16
  // units, so a wide path that fills this buffer does not fit either.
  std::wstring wide(size, L'\0');
  const DWORD length =
      GetModuleFileNameExW(GetCurrentProcess(), nullptr, wide.data(), size);
  if (length == 0) return 0;
  // A result that fills the buffer may have been cut short, so it counts as a failure.
  if (length >= size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The terminator is converted too and then left out of the count: "C:\é.exe" is 8 units and
  // gives 9 bytes plus the NUL, so 9 is returned. A text too long for the buffer gives 0.
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(length) + 1,
                          buffer, static_cast<int>(size), nullptr, nullptr);
  return bytes > 0 ? static_cast<std::uint32_t>(bytes - 1) : 0;
}

std::uint32_t WindowsPlatform::FileVersionInfoSize(const char* path) {
  std::wstring wide;
  if (!WidePath(path, &wide)) return 0;
  return GetFileVersionInfoSizeW(wide.c_str(), nullptr);
}

bool WindowsPlatform::FileVersionInfo(const char* path, std::uint32_t size,
                                      void* block) {
  std::wstring wide;
  // The block must have room for size bytes, the number that FileVersionInfoSize() gave for this
  // path.
  return WidePath(path, &wide) &&
         GetFileVersionInfoW(wide.c_str(), 0, size, block) != 0;
}

bool WindowsPlatform::QueryFixedFileVersion(const void* block,
                                            std::uint32_t* mostSignificant,
                                            std::uint32_t* leastSignificant) {
  void* found = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block, L"\\", &found, &length) || found == nullptr) {
    return false;
  }
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(found);
  *mostSignificant = info->dwFileVersionMS;
  *leastSignificant = info->dwFileVersionLS;
  return true;
}

Platform& NativePlatform() {
  static WindowsPlatform platform;
  return platform;
}

}  // namespace qv
