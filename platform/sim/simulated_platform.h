// A whole simulated machine behind the Platform interface: drives numbered
// like physical drives ("\\.\PHYSICALDRIVEn"), a virtual clock that only
// reads move, page-aligned memory, and a version block for the executable.
//
// Drives come in three kinds: a rotating disk (DriveModel with rpm > 0, see
// disk_mechanics.h), a device with flat latency (rpm 0), and a scripted
// device whose read i takes exactly the ticks a script returns. A drive's
// mechanical state and its read count outlive its handles; a fresh handle
// starts at position 0. Reads serve whole logical blocks (512 bytes unless the
// model says otherwise) at block-aligned positions, fill the buffer with zeros
// and stop at the drive's real end.
//
// The performance counter runs at 10 MHz and advances by exactly the ticks
// each read takes; nothing else moves virtual time except AdvanceTime(). The
// other clocks derive from the same virtual time (virtual_clocks.h).
//
// Threading: set up drives, faults, clocks and recording before worker
// threads start. Then any number of threads may call the Platform methods,
// but only one thread at a time may read drives (virtual time is one, and
// the read path takes no lock). Opening and closing handles and the memory
// calls are locked and safe from any thread. LastError() is per thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/device_timing.h"
#include "platform/sim/disk_mechanics.h"
#include "platform/sim/drive_model.h"
#include "platform/sim/virtual_clocks.h"

namespace qv::sim {

// Windows error codes that only the simulated drive reports.
inline constexpr std::uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr std::uint32_t kErrorSectorNotFound = 27;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorNegativeSeek = 131;
inline constexpr std::uint32_t kErrorResourceTypeNotFound = 1813;

struct ReadRecord {
  int drive = 0;
  std::int64_t offset = 0;
  std::uint32_t bytes = 0;
  std::int64_t ticks = 0;  // virtual time the read took
  bool ok = false;
};

struct OpenRecord {
  std::string path;
  std::uint32_t access = 0;
  std::uint32_t share = 0;
  std::uint32_t flags = 0;
  bool ok = false;
};

class SimulatedPlatform : public Platform {
 public:
  SimulatedPlatform();
  ~SimulatedPlatform() override;
  SimulatedPlatform(const SimulatedPlatform&) = delete;
  SimulatedPlatform& operator=(const SimulatedPlatform&) = delete;

  // --- Drives (replacing a drive closes its handles) -----------------------
  // False, with nothing changed, for a model that fails CheckDriveModel.
  bool AddDrive(int drive, const DriveModel& model);
  // Its reads are whole blocks of `blockBytes` at block boundaries.
  void AddScriptedDrive(int drive, std::uint64_t sectors, ReadScript script,
                        const StorageIdentity& identity = {},
                        std::uint32_t blockBytes = 512);
  // The rotating disk's mechanics, or null for other kinds and unknown drives.
  const DiskMechanics* Mechanics(int drive) const;
  // Reads served by the drive since it was added or ResetReadIndex().
  std::uint64_t ReadIndex(int drive) const;
  void ResetReadIndex(int drive);

  // --- Faults, per drive; each stays until changed ------------------------
  // Opening fails with `error`; kErrorFileNotFound as for a missing drive.
  void FailOpen(int drive, std::optional<std::uint32_t> error =
                               kErrorFileNotFound);
  // The read `k` reads from now (0: the next one) fails with kErrorReadFault,
  // once; reads before and after it succeed.
  void FailReadAfter(int drive, std::uint64_t k);
  void FailPassThrough(int drive, std::optional<std::uint32_t> error =
                                      kErrorInvalidFunction);
  // Every SCSI pass-through command but the rotation ones (the capacity
  // queries) fails with `error`.
  void FailCapacityQuery(int drive, std::optional<std::uint32_t> error =
                                        kErrorInvalidFunction);
  void FailPropertyQuery(int drive, std::optional<std::uint32_t> error =
                                        kErrorInvalidFunction);
  void FailLengthQuery(int drive, std::optional<std::uint32_t> error =
                                      kErrorInvalidFunction);
  // While set, READ CAPACITY completes with CHECK CONDITION and no data.
  void AnswerCheckCondition(int drive, bool on);
  // The next `count` commands but INQUIRY complete with CHECK CONDITION,
  // UNIT ATTENTION (power on or reset), as after a reset of the drive.
  void AnswerUnitAttentions(int drive, int count);
  // READ CAPACITY(16)'s last block address, and (10)'s capped at
  // 0xFFFFFFFF; nullopt: the model's own.
  void SetLastBlockAddress(int drive, std::optional<std::uint64_t> lastBlock);
  void SetIdentity(int drive, const StorageIdentity& identity);
  // The physical block that READ CAPACITY(16) and the alignment property
  // report (the timing stays the model's).
  void SetPhysicalBlockBytes(int drive, std::uint32_t bytes);
  // What the rotation commands answer (rotation_answers.h); a drive from
  // a model starts with RotationReportOf(model), a scripted one answers
  // none.
  void SetRotationReport(int drive, const RotationReport& report);
  // Answered verbatim to the property query; nullopt: built from identity.
  void SetRawDescriptor(int drive,
                        std::optional<std::vector<std::uint8_t>> bytes);
  // While set, AllocatePages() fails with kErrorNotEnoughMemory.
  void FailAllocations(bool fail);

  // --- Clocks --------------------------------------------------------------
  std::int64_t VirtualTime() const { return now_.load(std::memory_order_relaxed); }
  // Moves virtual time on by `ticks` (ignored unless positive).
  void AdvanceTime(std::int64_t ticks);
  void SetClocks(const ClockSettings& settings);

  // --- Program -------------------------------------------------------------
  // ModuleFileName() answers `path`; empty makes it fail.
  void SetModulePath(std::string path);
  // The module's fixed file version (major << 48 | minor << 32 | build << 16
  // | revision); nullopt: the module carries no version block.
  void SetFileVersion(std::optional<std::uint64_t> packed);

  // --- Inspection ----------------------------------------------------------
  // While recording, every read attempt and every open is kept.
  void SetRecording(bool on);
  const std::vector<ReadRecord>& reads() const { return reads_; }
  const std::vector<OpenRecord>& opens() const { return opens_; }
  void ClearRecords();
  int OpenHandleCount() const;
  int LiveAllocationCount() const;

  // --- Platform ------------------------------------------------------------
  DeviceHandle OpenDevice(const char* path, std::uint32_t access,
                          std::uint32_t share, std::uint32_t flags) override;
  bool CloseDevice(DeviceHandle device) override;
  bool SetDevicePosition(DeviceHandle device, std::int32_t low,
                         std::int32_t* high) override;
  bool ReadDevice(DeviceHandle device, void* buffer, std::uint32_t bytes,
                  std::uint32_t* bytesRead) override;
  bool SendCommand(DeviceHandle device, DeviceCommand& command) override;
  bool DeviceControl(DeviceHandle device, std::uint32_t code, const void* in,
                     std::uint32_t inSize, void* out, std::uint32_t outSize,
                     std::uint32_t* bytesReturned) override;
  std::uint32_t LastError() override;
  void* AllocatePages(std::size_t bytes) override;
  void FreePages(void* pages) override;
  std::int64_t PerformanceCounter() override;
  std::int64_t PerformanceFrequency() override;
  std::uint32_t TickCount() override;
  std::uint32_t MultimediaTime() override;
  SystemTime CurrentSystemTime() override;
  bool SystemTimeToFileTime(const SystemTime& time,
                            std::uint64_t* fileTime) override;
  std::uint32_t ModuleFileName(char* buffer, std::uint32_t size) override;
  std::uint32_t FileVersionInfoSize(const char* path) override;
  bool FileVersionInfo(const char* path, std::uint32_t size,
                       void* block) override;
  bool QueryFixedFileVersion(const void* block, std::uint32_t* mostSignificant,
                             std::uint32_t* leastSignificant) override;
  // Anyone may read a simulated drive.
  bool UserMayOpenDrives() override { return true; }
  // Nothing to ask of a virtual clock; counted for checks.
  bool BeginPreciseTiming() override {
    preciseTiming_.fetch_add(1);
    return true;
  }
  void EndPreciseTiming() override { preciseTiming_.fetch_sub(1); }
  // Holds of precise timing not yet ended.
  int PreciseTimingHolds() const { return preciseTiming_.load(); }

 private:
  struct Drive;
  struct Slot;
  static constexpr int kSlots = 256;

  Drive* Find(int drive) const;
  Drive& Existing(int drive);
  void Install(int drive, std::unique_ptr<Drive> created);
  Slot* Lookup(DeviceHandle device);
  bool Conflicts(const Drive* drive, std::uint32_t access,
                 std::uint32_t share) const;
  bool QueryProperty(Drive& drive, const void* in, std::uint32_t inSize,
                     void* out, std::uint32_t outSize,
                     std::uint32_t* bytesReturned);
  bool QueryLength(const Slot& slot, void* out, std::uint32_t outSize,
                   std::uint32_t* bytesReturned);
  bool QueryGeometry(const Slot& slot, void* out, std::uint32_t outSize,
                     std::uint32_t* bytesReturned);

  mutable std::mutex mutex_;  // drives_, slots' opening and closing, pages_
  std::map<int, std::unique_ptr<Drive>> drives_;
  std::unique_ptr<std::array<Slot, kSlots>> slots_;
  std::set<void*> pages_;
  bool failAllocations_ = false;
  std::atomic<std::int64_t> now_{0};
  std::atomic<int> preciseTiming_{0};
  ClockSettings clocks_;
  std::string modulePath_;
  std::optional<std::uint64_t> fileVersion_;
  bool recording_ = false;
  std::vector<ReadRecord> reads_;
  std::vector<OpenRecord> opens_;
};

}  // namespace qv::sim
