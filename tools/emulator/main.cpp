// quenvarix-disk-emulator: a rotating disk (or a device with flat latency)
// from the simulated drive's model, behind a real file, for loop devices.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/drive_presets.h"
#include "platform/sim/model_file.h"
#include "tools/emulator/disk_file_system.h"
#include "tools/emulator/emulator_options.h"
#include "tools/emulator/precise_wait.h"

namespace qv::emulator {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
// For bad usage, an unusable model or an unusable image, all found before mounting. Failures while
// serving or writing the trace give kExitFailed.
constexpr int kExitBadInput = 2;
// Room for a few whole runs: one makes about 215,000 reads.
constexpr std::size_t kTraceCapacity = 1 << 20;

int BadInput(const std::string& message) {
  std::fprintf(stderr, "quenvarix-disk-emulator: %s\n", message.c_str());
  return kExitBadInput;
}

// Presets are tried first, so a model file with the same name as a preset needs a path that
// differs, such as "./name".
bool LoadModel(const std::string& nameOrPath, sim::DriveModel* model,
               std::string* error) {
  if (const sim::DriveModel* preset = sim::FindPreset(nameOrPath)) {
    *model = *preset;
    return true;
  }
  return sim::LoadDriveModel(nameOrPath, model, error);
}

// The image must stand for the whole disk, so that every read and write of
// the disk lands inside it.
int OpenImage(const std::string& path, std::uint64_t diskBytes,
              std::string* error) {
  // Opened for writing as well, because a disk with an image accepts writes. An image that can
  // only be read is therefore refused.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0) {
    *error = "cannot open image " + path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  // The sizes must match exactly, so a larger image is refused just like a smaller one.
  if (static_cast<std::uint64_t>(status.st_size) != diskBytes) {
    *error = "image " + path + " has " + std::to_string(status.st_size) +
             " bytes, the disk " + std::to_string(diskBytes);
    ::close(fd);
    return -1;
  }
  return fd;
}

// Lateness is kept in nanoseconds and printed in microseconds: a sum of 6,000,000 over 2000
// answered reads prints as 3.0.
void PrintCounters(const DiskCounters& c, std::uint64_t dropped) {
  const std::uint64_t answered = c.reads - c.failedReads;
  std::fprintf(stderr,
               "quenvarix-disk-emulator: reads %" PRIu64 " (failed %" PRIu64
               "), write opens %" PRIu64 ", writes %" PRIu64
               ", late by %.1f us on average, %.1f us at most\n",
               c.reads, c.failedReads, c.writeOpens, c.writes,
               answered > 0 ? static_cast<double>(c.lateSum) / answered / 1000
                            : 0.0,
               static_cast<double>(c.lateMax) / 1000);
  if (dropped > 0) {
    std::fprintf(stderr,
                 "quenvarix-disk-emulator: the trace kept no room for the "
                 "last %" PRIu64 " reads\n",
                 dropped);
  }
}

// Mounts, serves until unmounted or signalled, unmounts.
bool Serve(DiskFileSystem& fs, const EmulatorOptions& options) {
  std::vector<std::string> words = {"quenvarix-disk-emulator", "-o",
                                    "fsname=quenvarix-emulator,subtype=quenvarix"};
  for (const std::string& option : options.fuseOptions) {
    words.push_back("-o");
    words.push_back(option);
  }
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so this starts only after the last push_back:
  // growing the vector could move the strings. words must also outlive the session's use of args.
  for (std::string& word : words) argv.push_back(word.data());
  fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());

  const fuse_lowlevel_ops operations = DiskOperations();
  fuse_session* session =
      fuse_session_new(&args, &operations, sizeof operations, &fs);
  if (session == nullptr) return false;
  // Stays false if the handlers or the mount fail. Each stage is undone only if it succeeded, in
  // reverse order.
  bool served = false;
  if (fuse_set_signal_handlers(session) == 0) {
    if (fuse_session_mount(session, options.mountPoint.c_str()) == 0) {
      served = fuse_session_loop(session) == 0;
      fuse_session_unmount(session);
    }
    fuse_remove_signal_handlers(session);
  }
  fuse_session_destroy(session);
  fuse_opt_free_args(&args);
  return served;
}

int Run(int argc, char** argv) {
  EmulatorOptions options;
  std::string error;
  if (!ParseEmulatorOptions(argc, argv, &options, &error)) {
    BadInput(error);
    std::fputs(kEmulatorUsage, stderr);
    return kExitBadInput;
  }
  if (options.help) {
    std::fputs(kEmulatorUsage, stdout);
    return kExitOk;
  }
  sim::DriveModel model;
  if (!LoadModel(options.model, &model, &error)) return BadInput(error);

  // Timer slack and scheduling belong to the calling thread. They take effect on the waits because
  // Serve runs its loop on this same thread.
  TightenTimerSlack();
  // A refusal is not fatal: answers may leave later, but the modelled times stay the same.
  if (options.realtime && !ServeInRealTime()) {
    std::fprintf(stderr,
                 "quenvarix-disk-emulator: no real-time scheduling here (%s); "
                 "serving at normal priority\n",
                 std::strerror(errno));
  }
  DiskFileSystem fs;
  // One instant serves as time 0 for the model, the trace records and the trace file, so it is
  // read once and passed to each.
  fs.start = RawNanoseconds();
  TimedDisk disk(model, fs.start,
                 {options.completionNoiseUs, options.wakeDelay});
  fs.disk = &disk;
  fs.failFrom = options.failFrom;
  fs.pauseAt = options.pauseAt;
  if (fs.pauseAt) {
    // Kept pending for the paused read, never delivered to a handler.
    sigset_t resume;
    sigemptyset(&resume);
    sigaddset(&resume, SIGUSR1);
    // Must come before serving. Unblocked, SIGUSR1 would by default end the process instead of
    // waking the paused read.
    pthread_sigmask(SIG_BLOCK, &resume, nullptr);
  }
  if (!options.image.empty()) {
    // Comes after the disk is built, because the model gives the size the image must have.
    fs.imageFd = OpenImage(options.image, disk.bytes(), &error);
    if (fs.imageFd < 0) return BadInput(error);
  }
  std::unique_ptr<ReadTrace> trace;
  if (!options.tracePath.empty()) {
    trace = std::make_unique<ReadTrace>(kTraceCapacity);
    // fs only borrows the trace. The unique_ptr keeps it alive past Serve, for the dropped count
    // and the final write.
    fs.trace = trace.get();
  }

  const bool served = Serve(fs, options);
  if (fs.imageFd >= 0) ::close(fs.imageFd);
  // The counters and the trace are written even when serving failed, so a broken run still leaves
  // its figures.
  PrintCounters(fs.counters, trace ? trace->dropped() : 0);
  if (trace && !trace->Write(options.tracePath, fs.start)) {
    std::fprintf(stderr, "quenvarix-disk-emulator: cannot write %s\n",
                 options.tracePath.c_str());
    return kExitFailed;
  }
  return served ? kExitOk : kExitFailed;
}

}  // namespace
}  // namespace qv::emulator

int main(int argc, char** argv) { return qv::emulator::Run(argc, argv); }
