// The drive model in real time: a read that reaches the emulator at a real
// instant is handed to the model at the matching virtual time, and the
// model's answer is turned back into the real instant the read completes.
//
// Virtual time runs at 10 MHz from the moment the disk is made, on
// CLOCK_MONOTONIC_RAW, so the spindle turns at the model's speed as the host
// measures it. Completions are kept on the virtual tick grid, so the
// rounding of one read never shifts the angle of the next.
//
// The host path between the reader and the emulator (system calls, the block
// layer, the loop device, FUSE) is real and is what the reader measures. The
// model, though, must not see the fixture's own transport: on a small
// virtual machine it takes tens of microseconds as a rule and now and then
// milliseconds, and a read that reaches the model that late misses its
// sector and waits a whole revolution, which a disk on a real bus would not.
// So a read that comes back to back (within kBackToBack of the previous
// modelled completion) is handed to the model no later than the model's mean
// host overhead after that completion; reads after a longer pause keep their
// real arrival. The overhead's jitter is left out.
//
// A host that wakes late can be added on top (HostDelays): the reply leaves
// after the modelled completion plus completion noise and a wake-up delay
// that grows with the wait, and the next back-to-back read reaches the model
// that much later too, as the reader issues it only once awake.
//
// Not thread-safe: the model has one set of heads, and reads reach it one at
// a time.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sim/device_timing.h"
#include "platform/sim/drive_model.h"

namespace qv::emulator {

struct HostDelays {
  // Mean of the exponential completion noise (1 % of replies also get a
  // heavy-tailed delay of at least five times it); 0: none.
  double completionNoiseUs = 0;
  // The wake-up delay of a reader by the length of its wait
  // (sim::WakeDelaySeconds).
  bool wakeDelay = false;
};

class TimedDisk {
 public:
  // `model` must pass CheckDriveModel.
  TimedDisk(const sim::DriveModel& model, std::int64_t startNanoseconds,
            const HostDelays& delays = {});

  std::uint64_t bytes() const { return bytes_; }

  // The real instant (CLOCK_MONOTONIC_RAW ns) at which a read of `bytes` at
  // `offset` that arrived at `arrivalNanoseconds` completes.
  std::int64_t Complete(std::int64_t arrivalNanoseconds, std::int64_t offset,
                        std::uint64_t bytes);

  // Longer than any hiccup of the transport, shorter than a pause of the
  // reader between two probes that matters to the model.
  static constexpr std::int64_t kBackToBack = 20000000;

 private:
  std::unique_ptr<sim::DeviceTiming> timing_;
  sim::HostCompletion noise_;
  bool wakeDelay_;
  std::uint64_t bytes_;
  std::int64_t start_;
  std::int64_t overhead_;        // the model's mean host overhead, ns
  std::int64_t lastReply_;  // of the previous read, ns
  std::uint64_t reads_ = 0;
};

}  // namespace qv::emulator
