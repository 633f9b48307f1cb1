/*
 * Simulates drives, clocks, page memory and the program's version data in virtual time: the ticks
 * a read takes are added to now_ instead of being waited for. OpenDevice hands out a handle made
 * of a slot index and a generation; the read, control and command methods resolve it with Lookup
 * to a Slot and its Drive, which holds the answers, the timing and the injected faults. Failures
 * leave their code in a per-thread last error. mutex_ covers opening, closing, the drive table and
 * allocations, but not reads or queries, so drives must not be replaced or reconfigured while
 * another thread uses them.
 */
#include "platform/sim/simulated_platform.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/block_layouts.h"
#include "platform/drive_path.h"
#include "platform/file_time.h"
#include "platform/rotation_layouts.h"
#include "platform/sense_layouts.h"
#include "platform/sim/rotation_answers.h"
#include "platform/sim/scsi_pass_through.h"
#include "platform/sim/version_block.h"
#include "platform/storage_descriptor.h"
#include "platform/byte_order.h"

namespace qv::sim {

namespace {

// Drive sizes and read addresses are counted in these units, whatever the drive's logical block
// size.
constexpr std::uint32_t kSectorBytes = 512;
constexpr std::size_t kPageBytes = 4096;
// The smallest property query accepted, with the property id at offset 0 and the query type at
// offset 4.
constexpr std::uint32_t kPropertyQueryBytes = 12;
// 23 bits, so that a generation shifted left by 8 with an index below it stays within 31 bits.
constexpr std::uint32_t kLargestGeneration = 0x7FFFFF;

// Success does not reset it, so the value means something only right after a call that failed.
thread_local std::uint32_t t_lastError = 0;

// Returns false so that callers can record the code and leave in one statement.
bool Fail(std::uint32_t error) {
  t_lastError = error;
  return false;
}

// DRDY and DSC: a command completed without error.
constexpr unsigned char kAtaStatusReady = 0x50;

// The drive's answer that it does not know the command: a failed call, or
// CHECK CONDITION with ILLEGAL REQUEST.
bool IsRefusal(std::uint32_t error, const DeviceCommand& command) {
  // Other error codes, such as an invalid parameter, mean a known command that was badly formed
  // and do not count as a refusal. The length test makes sure that sense byte 2, which holds the
  // sense key, was filled in.
  if (error == kErrorNotSupported) return true;
  return error == 0 && command.status == kStatusCheckCondition &&
         command.senseLength > 2 && (command.sense[2] & 0x0F) == kSenseIllegalRequest;
}

}  // namespace

// One drive's answers, timing and faults. An optional that is set is an active fault or override;
// an empty one leaves the normal behaviour. `sectors` counts 512-byte units, while `lastBlock`
// counts logical blocks.
struct SimulatedPlatform::Drive {
  std::uint64_t sectors = 0;
  std::uint32_t blockBytes = kSectorBytes;
  std::uint32_t physicalBytes = kSectorBytes;
  std::uint64_t lastBlock = 0;
  // Used for READ CAPACITY alone. The length and geometry queries go on using `sectors`, so the
  // two sources can be made to disagree.
  std::optional<std::uint64_t> lastBlockOverride;
  bool checkCondition = false;
  // Used up one command at a time, whereas checkCondition stays until it is switched off.
  int unitAttentions = 0;
  BridgeBehaviour bridge;
  std::optional<std::uint32_t> lengthError;
  StorageIdentity identity;
  // When set, sent in place of the descriptor built from `identity`.
  std::optional<std::vector<std::uint8_t>> rawDescriptor;
  std::unique_ptr<DeviceTiming> timing;
  // Points into the object that `timing` owns, and is null for drives with flat or scripted
  // timing.
  DiskMechanics* mechanics = nullptr;
  // Counts successful reads since the start or the last reset, and is passed to the timing with
  // each read.
  std::uint64_t readIndex = 0;
  std::optional<std::uint64_t> readsUntilFailure;
  std::optional<std::uint32_t> openError;
  std::optional<std::uint32_t> passThroughError;
  std::optional<std::uint32_t> propertyError;
  RotationReport rotation;
  std::optional<std::uint32_t> capacityError;
};

// One entry of the handle table. `drive` is borrowed from drives_ and null while the slot is
// closed. `generation` survives closing, which is how a stale handle is told from a new one on the
// same slot.
struct SimulatedPlatform::Slot {
  std::uint32_t generation = 0;
  bool open = false;
  Drive* drive = nullptr;
  int driveNumber = 0;
  std::uint32_t access = 0;
  std::uint32_t share = 0;
  std::int64_t position = 0;
};

SimulatedPlatform::SimulatedPlatform()
    : slots_(std::make_unique<std::array<Slot, kSlots>>()),
      modulePath_("C:\\Quenvarix\\Quenvarix.exe") {}

SimulatedPlatform::~SimulatedPlatform() {
  // Releases the pages that were never given back. The alignment must be the one AllocatePages
  // used.
  for (void* pages : pages_) ::operator delete(pages, std::align_val_t{kPageBytes});
}

// --- Drives ------------------------------------------------------------------

bool SimulatedPlatform::AddDrive(int drive, const DriveModel& model) {
  // Rejecting a bad model first leaves a drive already installed under this number untouched, with
  // its handles open.
  if (!CheckDriveModel(model).empty()) return false;
  auto created = std::make_unique<Drive>();
  created->sectors = SectorCount(model);
  created->blockBytes = model.logicalBlockBytes;
  created->physicalBytes = PhysicalBlockBytes(model);
  created->lastBlock = ReportedLastBlock(model);
  created->identity = model.identity;
  created->rawDescriptor = model.rawDescriptor;
  created->rotation = RotationReportOf(model);
  created->unitAttentions = model.unitAttentions;
  created->bridge = model.bridge;
  if (IsRotating(model)) {
    auto mechanics = std::make_unique<DiskMechanics>(model);
    // The raw pointer is taken before ownership moves to `timing`; the object keeps its address,
    // so the pointer stays good as long as the drive lives.
    created->mechanics = mechanics.get();
    created->timing = std::move(mechanics);
  } else {
    created->timing = std::make_unique<FlatLatency>(model);
  }
  Install(drive, std::move(created));
  return true;
}

void SimulatedPlatform::AddScriptedDrive(int drive, std::uint64_t sectors,
                                         ReadScript script,
                                         const StorageIdentity& identity,
                                         std::uint32_t blockBytes) {
  auto created = std::make_unique<Drive>();
  created->sectors = sectors;
  created->blockBytes = blockBytes;
  created->physicalBytes = blockBytes;
  // Converts 512-byte sectors to logical blocks: 8000 sectors of a 4096-byte drive make 8000 / 8 =
  // 1000 blocks, the last being 999. blockBytes must be at least 512, or the divisor is zero. An
  // empty drive reports last block 0.
  const std::uint64_t blocks = sectors / (blockBytes / kSectorBytes);
  created->lastBlock = blocks > 0 ? blocks - 1 : 0;
  created->identity = identity;
  created->timing = std::make_unique<ScriptedTiming>(std::move(script));
  Install(drive, std::move(created));
}

void SimulatedPlatform::Install(int drive, std::unique_ptr<Drive> created) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Handles to the old drive are closed before the assignment below destroys it, as their slots
  // would otherwise point to freed memory. Later calls on them fail with an invalid handle.
  for (Slot& slot : *slots_) {
    if (slot.open && slot.driveNumber == drive) {
      slot.open = false;
      slot.drive = nullptr;
    }
  }
  drives_[drive] = std::move(created);
}

// The lock covers the search, not the use of the result. The pointer is good until Install
// replaces the drive.
SimulatedPlatform::Drive* SimulatedPlatform::Find(int drive) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = drives_.find(drive);
  return found == drives_.end() ? nullptr : found->second.get();
}

const DiskMechanics* SimulatedPlatform::Mechanics(int drive) const {
  const Drive* d = Find(drive);
  return d != nullptr ? d->mechanics : nullptr;
}

// Gives 0 for an unknown drive as well as for one that has not been read.
std::uint64_t SimulatedPlatform::ReadIndex(int drive) const {
  const Drive* d = Find(drive);
  return d != nullptr ? d->readIndex : 0;
}

void SimulatedPlatform::ResetReadIndex(int drive) {
  if (Drive* d = Find(drive)) d->readIndex = 0;
}

// --- Faults ------------------------------------------------------------------

void SimulatedPlatform::FailOpen(int drive, std::optional<std::uint32_t> error) {
  // Affects later opens; handles already open keep working. An empty optional removes the fault,
  // and an unknown drive is ignored, as in the setters below.
  if (Drive* d = Find(drive)) d->openError = error;
}

// Lets k reads pass and fails the next one, once: with k = 2 the first two succeed, the third
// fails and the fourth succeeds again.
void SimulatedPlatform::FailReadAfter(int drive, std::uint64_t k) {
  if (Drive* d = Find(drive)) d->readsUntilFailure = k;
}

// Hits both the SCSI and the ATA port route, ahead of any answer or pending unit attention.
void SimulatedPlatform::FailPassThrough(int drive,
                                        std::optional<std::uint32_t> error) {
  if (Drive* d = Find(drive)) d->passThroughError = error;
}

// Leaves the rotation commands working, unlike FailPassThrough.
void SimulatedPlatform::FailCapacityQuery(int drive,
                                          std::optional<std::uint32_t> error) {
  if (Drive* d = Find(drive)) d->capacityError = error;
}

void SimulatedPlatform::FailPropertyQuery(int drive,
                                          std::optional<std::uint32_t> error) {
  if (Drive* d = Find(drive)) d->propertyError = error;
}

// Fails the geometry query too, which checks the same field.
void SimulatedPlatform::FailLengthQuery(int drive,
                                        std::optional<std::uint32_t> error) {
  if (Drive* d = Find(drive)) d->lengthError = error;
}

void SimulatedPlatform::AnswerCheckCondition(int drive, bool on) {
  if (Drive* d = Find(drive)) d->checkCondition = on;
}

void SimulatedPlatform::AnswerUnitAttentions(int drive, int count) {
  if (Drive* d = Find(drive)) d->unitAttentions = count;
}

void SimulatedPlatform::SetLastBlockAddress(
    int drive, std::optional<std::uint64_t> lastBlock) {
  if (Drive* d = Find(drive)) d->lastBlockOverride = lastBlock;
}

// Changes both the alignment descriptor and the exponent in READ CAPACITY(16), which are derived
// from this value.
void SimulatedPlatform::SetPhysicalBlockBytes(int drive, std::uint32_t bytes) {
  if (Drive* d = Find(drive)) d->physicalBytes = bytes;
}

void SimulatedPlatform::SetIdentity(int drive,
                                    const StorageIdentity& identity) {
  if (Drive* d = Find(drive)) d->identity = identity;
}

void SimulatedPlatform::SetRotationReport(int drive,
                                          const RotationReport& report) {
  if (Drive* d = Find(drive)) d->rotation = report;
}

void SimulatedPlatform::SetRawDescriptor(
    int drive, std::optional<std::vector<std::uint8_t>> bytes) {
  if (Drive* d = Find(drive)) d->rawDescriptor = std::move(bytes);
}

void SimulatedPlatform::FailAllocations(bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  failAllocations_ = fail;
}

// --- Clocks, program, inspection -----------------------------------------------

void SimulatedPlatform::AdvanceTime(std::int64_t ticks) {
  // Zero and negative steps are ignored, so virtual time never runs backwards through this call.
  if (ticks > 0) now_.fetch_add(ticks, std::memory_order_relaxed);
}

void SimulatedPlatform::SetClocks(const ClockSettings& settings) {
  clocks_ = settings;
}

void SimulatedPlatform::SetModulePath(std::string path) {
  modulePath_ = std::move(path);
}

void SimulatedPlatform::SetFileVersion(std::optional<std::uint64_t> packed) {
  fileVersion_ = packed;
}

void SimulatedPlatform::SetRecording(bool on) { recording_ = on; }

void SimulatedPlatform::ClearRecords() {
  std::lock_guard<std::mutex> lock(mutex_);
  reads_.clear();
  opens_.clear();
}

int SimulatedPlatform::OpenHandleCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count_if(slots_->begin(), slots_->end(),
                                        [](const Slot& s) { return s.open; }));
}

// Pages handed out by AllocatePages and not yet freed.
int SimulatedPlatform::LiveAllocationCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(pages_.size());
}

// --- Devices -------------------------------------------------------------------

bool SimulatedPlatform::Conflicts(const Drive* drive, std::uint32_t access,
                                  std::uint32_t share) const {
  // Sharing must agree both ways: the new access with what each open handle shares, and each open
  // handle's access with what the newcomer shares. If a handle shares reading alone, a second open
  // for reading and writing is refused, however much it shares itself. The caller holds mutex_,
  // which must not be locked again here.
  for (const Slot& s : *slots_) {
    if (!s.open || s.drive != drive) continue;
    if (((access & kAccessRead) && !(s.share & kShareRead)) ||
        ((access & kAccessWrite) && !(s.share & kShareWrite)) ||
        ((s.access & kAccessRead) && !(share & kShareRead)) ||
        ((s.access & kAccessWrite) && !(share & kShareWrite))) {
      return true;
    }
  }
  return false;
}

DeviceHandle SimulatedPlatform::OpenDevice(const char* path,
                                           std::uint32_t access,
                                           std::uint32_t share,
                                           std::uint32_t flags) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Recorded as failed before any check, so that refused opens are listed too; the success path
  // below sets `ok`. The flags are recorded but do not change how the open goes.
  if (recording_) {
    opens_.push_back({path != nullptr ? path : "", access, share, flags, false});
  }
  int number = 0;
  const auto found = ParsePhysicalDrivePath(path, &number)
                         ? drives_.find(number)
                         : drives_.end();
  if (found == drives_.end()) {
    Fail(kErrorFileNotFound);
    return kInvalidDevice;
  }
  Drive* drive = found->second.get();
  // The injected error comes before the sharing check, so it is the one reported when both apply.
  if (drive->openError) {
    Fail(*drive->openError);
    return kInvalidDevice;
  }
  if (Conflicts(drive, access, share)) {
    Fail(kErrorSharingViolation);
    return kInvalidDevice;
  }
  for (int index = 0; index < kSlots; ++index) {
    Slot& slot = (*slots_)[index];
    if (slot.open) continue;
    // Generations run from 1 to the largest and wrap to 1, skipping 0. The first open of slot 3
    // gives handle 1 << 8 | 3 = 259; after a close, the next open of that slot gives 515, and 259
    // is no longer accepted.
    slot.generation = slot.generation >= kLargestGeneration ? 1 : slot.generation + 1;
    slot.open = true;
    slot.drive = drive;
    slot.driveNumber = number;
    slot.access = access;
    slot.share = share;
    slot.position = 0;
    if (recording_) opens_.back().ok = true;
    return static_cast<DeviceHandle>(slot.generation) << 8 | index;
  }
  Fail(kErrorTooManyOpenFiles);
  return kInvalidDevice;
}

SimulatedPlatform::Slot* SimulatedPlatform::Lookup(DeviceHandle device) {
  // Values this small would have generation 0, which OpenDevice never issues. Rejecting them first
  // also keeps negative values away from the mask, which picks the slot and needs kSlots to be a
  // power of two.
  if (device < kSlots) return nullptr;
  Slot& slot = (*slots_)[static_cast<std::size_t>(device & (kSlots - 1))];
  const bool valid =
      slot.open && static_cast<DeviceHandle>(slot.generation) == device >> 8;
  return valid ? &slot : nullptr;
}

bool SimulatedPlatform::CloseDevice(DeviceHandle device) {
  std::lock_guard<std::mutex> lock(mutex_);
  Slot* slot = Lookup(device);
  if (slot == nullptr) return Fail(kErrorInvalidHandle);
  // The generation stays as it is until the slot is reused. A second close of the same handle
  // fails because the slot is no longer open.
  slot->open = false;
  slot->drive = nullptr;
  return true;
}

bool SimulatedPlatform::SetDevicePosition(DeviceHandle device,
                                          std::int32_t low,
                                          std::int32_t* high) {
  Slot* slot = Lookup(device);
  if (slot == nullptr) return Fail(kErrorInvalidHandle);
  // Without `high`, `low` is a signed 32-bit offset. With it, `low` is the unsigned lower half,
  // and the cast to 32 bits stops its sign from spreading into the upper half: high 1 and low -1
  // give 8589934591. A position past the end is accepted here and fails at the read.
  const std::int64_t offset =
      high == nullptr
          ? low
          : static_cast<std::int64_t>(
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(*high))
                    << 32 |
                static_cast<std::uint32_t>(low));
  if (offset < 0) return Fail(kErrorNegativeSeek);
  slot->position = offset;
  return true;
}

bool SimulatedPlatform::ReadDevice(DeviceHandle device, void* buffer,
                                   std::uint32_t bytes,
                                   std::uint32_t* bytesRead) {
  // Cleared before any check, so each failure reports zero bytes.
  if (bytesRead != nullptr) *bytesRead = 0;
  Slot* slot = Lookup(device);
  if (slot == nullptr) return Fail(kErrorInvalidHandle);
  if (!(slot->access & kAccessRead)) return Fail(kErrorAccessDenied);
  Drive& drive = *slot->drive;
  // Both size and position must be multiples of the logical block: on a 4096-byte drive, a
  // 512-byte read is refused. These early failures are not recorded and do not count towards
  // FailReadAfter.
  if (buffer == nullptr || bytes % drive.blockBytes != 0 ||
      slot->position % drive.blockBytes != 0) {
    return Fail(kErrorInvalidParameter);
  }
  // An empty read takes no time, leaves no record and does not use up a pending fault.
  if (bytes == 0) return true;

  ReadRecord record{slot->driveNumber, slot->position, bytes, 0, false};
  const std::uint64_t lba =
      static_cast<std::uint64_t>(slot->position) / kSectorBytes;
  const std::uint32_t sectors = bytes / kSectorBytes;
  std::uint32_t error = 0;
  // The first test ensures that the subtraction in the second cannot wrap. With 1000 sectors, a
  // read of 8 at 996 fails since 4 remain; there are no partial reads.
  if (lba >= drive.sectors || sectors > drive.sectors - lba) {
    error = kErrorSectorNotFound;
  } else if (drive.readsUntilFailure && (*drive.readsUntilFailure)-- == 0) {
    drive.readsUntilFailure.reset();
    error = kErrorReadFault;
  }
  if (error == 0) {
    // Time, position and read index advance for successful reads alone; a failed one costs no
    // ticks. The timing sees the state before the read, and the buffer is filled with zeros, as
    // the drive stores no data.
    const std::int64_t now = now_.load(std::memory_order_relaxed);
    record.ticks = drive.timing->ReadTicks(
        {now, slot->position, lba, sectors, drive.readIndex});
    now_.store(now + record.ticks, std::memory_order_relaxed);
    std::memset(buffer, 0, bytes);
    slot->position += bytes;
    ++drive.readIndex;
    record.ok = true;
    if (bytesRead != nullptr) *bytesRead = bytes;
  }
  if (recording_) reads_.push_back(record);
  return error == 0 ? true : Fail(error);
}

bool SimulatedPlatform::QueryProperty(Drive& drive, const void* in,
                                      std::uint32_t inSize, void* out,
                                      std::uint32_t outSize,
                                      std::uint32_t* bytesReturned) {
  // The injected error wins over bad arguments and applies to each property alike.
  if (drive.propertyError) return Fail(*drive.propertyError);
  if (in == nullptr || inSize < kPropertyQueryBytes || out == nullptr) {
    return Fail(kErrorInvalidParameter);
  }
  // Only the standard queries of the device and seek-penalty properties
  // are known.
  if (LoadLe32(static_cast<const char*>(in) + 4) != 0) {
    return Fail(kErrorNotSupported);
  }
  if (LoadLe32(in) == kSeekPenaltyProperty) {
    const std::uint32_t error =
        AnswerSeekPenalty(drive.rotation, out, outSize, bytesReturned);
    return error == 0 ? true : Fail(error);
  }
  if (LoadLe32(in) == kAlignmentProperty) {
    const std::uint32_t written = BuildAlignmentDescriptor(
        drive.blockBytes, drive.physicalBytes, 0, out, outSize);
    if (written == 0) return Fail(kErrorInvalidParameter);
    if (bytesReturned != nullptr) *bytesReturned = written;
    return true;
  }
  // With the other two properties handled above, what is left to accept is id 0, the device
  // property.
  if (LoadLe32(in) != 0) return Fail(kErrorNotSupported);
  // The buffer must hold at least the header. Beyond that, a raw descriptor is cut to fit and the
  // query still succeeds.
  if (outSize < kDescriptorHeaderBytes) return Fail(kErrorInvalidParameter);
  std::uint32_t written;
  if (drive.rawDescriptor) {
    written = static_cast<std::uint32_t>(
        std::min<std::size_t>(drive.rawDescriptor->size(), outSize));
    // An empty descriptor answers no bytes (and has no data to copy from).
    if (written > 0) std::memcpy(out, drive.rawDescriptor->data(), written);
  } else {
    written = BuildStorageDescriptor(drive.identity, out, outSize);
  }
  if (bytesReturned != nullptr) *bytesReturned = written;
  return true;
}

bool SimulatedPlatform::QueryLength(const Slot& slot, void* out,
                                    std::uint32_t outSize,
                                    std::uint32_t* bytesReturned) {
  // The injected error is reported even for a handle without read access, since it is tested
  // first.
  if (slot.drive->lengthError) return Fail(*slot.drive->lengthError);
  if (!(slot.access & kAccessRead)) return Fail(kErrorAccessDenied);
  if (out == nullptr || outSize < 8) return Fail(kErrorInsufficientBuffer);
  // The length comes from the 512-byte sector count, so a last-block override does not affect it.
  StoreLe64(out, slot.drive->sectors * kSectorBytes);
  if (bytesReturned != nullptr) *bytesReturned = 8;
  return true;
}

bool SimulatedPlatform::QueryGeometry(const Slot& slot, void* out,
                                      std::uint32_t outSize,
                                      std::uint32_t* bytesReturned) {
  // The same answer from the system as the length: they fail together.
  if (slot.drive->lengthError) return Fail(*slot.drive->lengthError);
  if (!(slot.access & kAccessRead)) return Fail(kErrorAccessDenied);
  const std::uint32_t written = BuildDriveGeometry(
      slot.drive->sectors * kSectorBytes, slot.drive->blockBytes, out, outSize);
  if (written == 0) return Fail(kErrorInsufficientBuffer);
  if (bytesReturned != nullptr) *bytesReturned = written;
  return true;
}

bool SimulatedPlatform::DeviceControl(DeviceHandle device, std::uint32_t code,
                                      const void* in, std::uint32_t inSize,
                                      void* out, std::uint32_t outSize,
                                      std::uint32_t* bytesReturned) {
  Slot* slot = Lookup(device);
  if (slot == nullptr) return Fail(kErrorInvalidHandle);
  Drive& drive = *slot->drive;
  if (code == kControlStorageQueryProperty) {
    return QueryProperty(drive, in, inSize, out, outSize, bytesReturned);
  }
  if (code == kControlDiskLengthInfo) {
    return QueryLength(*slot, out, outSize, bytesReturned);
  }
  if (code == kControlDriveGeometry) {
    return QueryGeometry(*slot, out, outSize, bytesReturned);
  }
  return Fail(kErrorInvalidFunction);
}

bool SimulatedPlatform::SendCommand(DeviceHandle device, DeviceCommand& command) {
  Slot* slot = Lookup(device);
  if (slot == nullptr) return Fail(kErrorInvalidHandle);
  Drive& drive = *slot->drive;
  // As on Windows, the pass-throughs want a handle opened for both.
  if ((slot->access & (kAccessRead | kAccessWrite)) !=
      (kAccessRead | kAccessWrite)) {
    return Fail(kErrorAccessDenied);
  }
  // The order of the checks from here decides which fault is seen: a pass-through error, then a
  // command that is not read-only, then a capacity error, then a unit attention. AnswerCommand
  // expects the read-only test to have passed.
  if (drive.passThroughError) return Fail(*drive.passThroughError);
  if (!IsReadOnlyCommand(command)) return Fail(kErrorAccessDenied);
  // Commands on the ATA port count as rotation commands whatever they contain, so a capacity error
  // does not touch them.
  const bool rotation = command.route == CommandRoute::kAtaPort ||
                        IsRotationCommand(command);
  if (drive.capacityError && !rotation) return Fail(*drive.capacityError);
  // A pending unit attention answers the next command but INQUIRY, which
  // devices answer whatever is pending.
  if (drive.unitAttentions > 0 && command.route == CommandRoute::kScsi &&
      command.block[0] != kScsiInquiry) {
    // With a count of 2, the next two SCSI commands other than INQUIRY get this sense, and the
    // third gets its real answer.
    --drive.unitAttentions;
    ClearAnswer(command);
    AnswerFixedSense(kSenseUnitAttention, kAscPowerOnOrReset, 0, command);
    return true;
  }
  // Behind a bridge there is no ATA port to pass a command through.
  if ((drive.bridge.hangsOnUnknownCommands || drive.bridge.ataRegistersInSense) &&
      command.route == CommandRoute::kAtaPort) {
    return Fail(kErrorInvalidFunction);
  }
  CapacityReport report;
  report.lastBlock = drive.lastBlockOverride.value_or(drive.lastBlock);
  report.blockBytes = drive.blockBytes;
  // Finds the power of two that takes the logical block to the physical one: 512 and 4096 give
  // exponent 3. Equal sizes give 0.
  while ((drive.blockBytes << report.physicalExponent) < drive.physicalBytes) {
    ++report.physicalExponent;
  }
  report.checkCondition = drive.checkCondition;
  const std::uint32_t error = AnswerCommand(report, drive.rotation, command);
  // The refusal is recognised from the finished answer, so the answer must be cleared after this
  // test and not before.
  if (drive.bridge.hangsOnUnknownCommands &&
      command.route == CommandRoute::kScsi && IsRefusal(error, command)) {
    // Nothing comes back: the host gives up when the timeout ends.
    ClearAnswer(command);
    // The timeout passes in virtual time, with no real waiting. Widening to 64 bits before
    // multiplying keeps long timeouts from overflowing.
    AdvanceTime(static_cast<std::int64_t>(command.timeoutMs) *
                (kTicksPerSecond / 1000));
    return Fail(kErrorSemTimeout);
  }
  if (error != 0) return Fail(error);
  // Applies to a pass-through that succeeded: its good status is replaced by a recovered-error
  // sense carrying the ATA registers. The residual then claims that no byte was transferred.
  if (drive.bridge.ataRegistersInSense && command.route == CommandRoute::kScsi &&
      command.block[0] == kAtaPassThrough16 && command.status == kStatusGood) {
    AtaRegisters registers;
    registers.status = kAtaStatusReady;
    registers.count = 1;
    AnswerAtaStatusSense(kSenseRecoveredError, registers, command);
    command.residual = command.dataBytes;
  }
  return true;
}

std::uint32_t SimulatedPlatform::LastError() { return t_lastError; }

// --- Memory --------------------------------------------------------------------

void* SimulatedPlatform::AllocatePages(std::size_t bytes) {
  // A zero size is an error of its own and is reported even while allocations are set to fail.
  if (bytes == 0) {
    Fail(kErrorInvalidParameter);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // The non-throwing form makes real exhaustion look like the injected failure, so both take the
  // same exit.
  void* pages = failAllocations_ ? nullptr
                                 : ::operator new(bytes, std::align_val_t{kPageBytes},
                                                  std::nothrow);
  if (pages == nullptr) {
    Fail(kErrorNotEnoughMemory);
    return nullptr;
  }
  std::memset(pages, 0, bytes);
  // Remembered so that FreePages can recognise the block and the destructor can release it.
  pages_.insert(pages);
  return pages;
}

void SimulatedPlatform::FreePages(void* pages) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only a pointer still in the set is released, so null, a foreign pointer or a second free does
  // nothing.
  if (pages_.erase(pages) > 0) {
    ::operator delete(pages, std::align_val_t{kPageBytes});
  }
}

// --- Clocks --------------------------------------------------------------------

std::int64_t SimulatedPlatform::PerformanceCounter() {
  // Offsets the virtual time by a chosen start, so the counter need not begin at zero.
  return clocks_.counterStart + VirtualTime();
}

std::int64_t SimulatedPlatform::PerformanceFrequency() { return kTicksPerSecond; }

std::uint32_t SimulatedPlatform::TickCount() {
  return MillisecondClock(VirtualTime(), clocks_.tickStart, clocks_.tickRate);
}

std::uint32_t SimulatedPlatform::MultimediaTime() {
  // Has its own start and rate, so it can be made to drift from TickCount although both follow the
  // same virtual time.
  return MillisecondClock(VirtualTime(), clocks_.multimediaStart,
                          clocks_.multimediaRate);
}

SystemTime SimulatedPlatform::CurrentSystemTime() {
  return WallClock(VirtualTime(), clocks_);
}

bool SimulatedPlatform::SystemTimeToFileTime(const SystemTime& time,
                                             std::uint64_t* fileTime) {
  return CalendarToFileTime(time, fileTime) ? true
                                            : Fail(kErrorInvalidParameter);
}

// --- Program -------------------------------------------------------------------

std::uint32_t SimulatedPlatform::ModuleFileName(char* buffer,
                                                std::uint32_t size) {
  if (buffer == nullptr || size == 0) {
    Fail(kErrorInvalidParameter);
    return 0;
  }
  if (modulePath_.empty()) {
    Fail(kErrorFileNotFound);
    return 0;
  }
  // Like the system call, a path that does not fit is cut short.
  const std::size_t length = std::min<std::size_t>(modulePath_.size(), size - 1);
  std::memcpy(buffer, modulePath_.data(), length);
  buffer[length] = '\0';
  return static_cast<std::uint32_t>(length);
}

std::uint32_t SimulatedPlatform::FileVersionInfoSize(const char* path) {
  // The path must match the module path exactly, including case. The test for an empty module path
  // keeps an empty argument from matching it.
  if (path == nullptr || modulePath_.empty() || modulePath_ != path) {
    Fail(kErrorFileNotFound);
    return 0;
  }
  if (!fileVersion_) {
    Fail(kErrorResourceTypeNotFound);
    return 0;
  }
  return kVersionBlockBytes;
}

bool SimulatedPlatform::FileVersionInfo(const char* path, std::uint32_t size,
                                        void* block) {
  // Repeats the size query for its checks and error codes, which also guarantees that fileVersion_
  // holds a value when it is read below.
  if (FileVersionInfoSize(path) == 0) return false;
  if (block == nullptr || size < kVersionBlockBytes) {
    return Fail(kErrorInvalidParameter);
  }
  WriteVersionBlock(*fileVersion_, block);
  return true;
}

bool SimulatedPlatform::QueryFixedFileVersion(const void* block,
                                              std::uint32_t* mostSignificant,
                                              std::uint32_t* leastSignificant) {
  // Works from the caller's block alone and does not consult fileVersion_, so a block stays
  // readable after the version is changed.
  if (block == nullptr || mostSignificant == nullptr ||
      leastSignificant == nullptr) {
    return Fail(kErrorInvalidParameter);
  }
  return ReadVersionBlock(block, mostSignificant, leastSignificant)
             ? true
             : Fail(kErrorResourceTypeNotFound);
}

}  // namespace qv::sim
