/*
 * Answers the kernel's requests for a small fixed tree and holds back reads of the disk file until
 * the time the drive model computes for them. DiskOperations hands the callbacks to the FUSE
 * session, and those that need state reach the shared DiskFileSystem through Of. Read takes a
 * request through counting, pausing, failing, modelling, fetching, waiting and recording, in that
 * order. The counters are changed without locks and Read reuses one buffer, so the callbacks must
 * run on a single thread.
 */
#include "tools/emulator/disk_file_system.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "tools/emulator/precise_wait.h"

namespace qv::emulator {

namespace {

// FUSE_ROOT_ID is 1, so the file takes the next free number.
constexpr fuse_ino_t kDiskInode = 2;
// Nothing changes under the kernel's feet: it may keep names and sizes.
constexpr double kCacheSeconds = 3600;

// The cast holds only while the session is created with a DiskFileSystem pointer as its user data,
// as Serve does.
DiskFileSystem& Of(fuse_req_t request) {
  return *static_cast<DiskFileSystem*>(fuse_req_userdata(request));
}

bool Writable(const DiskFileSystem& fs) { return fs.imageFd >= 0; }

// The size comes from the model, not from the image, so it is also right when the disk has no
// image. The mode shows write permission exactly when Open would grant it.
struct stat AttributesOf(const DiskFileSystem& fs, fuse_ino_t inode) {
  struct stat attributes {};
  attributes.st_ino = inode;
  if (inode == FUSE_ROOT_ID) {
    attributes.st_mode = S_IFDIR | 0755;
    attributes.st_nlink = 2;
  } else {
    attributes.st_mode = S_IFREG | (Writable(fs) ? 0644 : 0444);
    attributes.st_nlink = 1;
    attributes.st_size = static_cast<off_t>(fs.disk->bytes());
    attributes.st_blksize = 512;
    // st_blocks counts units of 512 bytes, so a disk of 1,048,576 bytes reports 2048.
    attributes.st_blocks = static_cast<blkcnt_t>(fs.disk->bytes() / 512);
  }
  return attributes;
}

void Lookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
  if (parent != FUSE_ROOT_ID || std::strcmp(name, kDiskFileName) != 0) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  fuse_entry_param entry{};
  entry.ino = kDiskInode;
  entry.attr = AttributesOf(Of(request), kDiskInode);
  entry.attr_timeout = kCacheSeconds;
  entry.entry_timeout = kCacheSeconds;
  fuse_reply_entry(request, &entry);
}

void GetAttributes(fuse_req_t request, fuse_ino_t inode, fuse_file_info*) {
  if (inode != FUSE_ROOT_ID && inode != kDiskInode) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  const struct stat attributes = AttributesOf(Of(request), inode);
  fuse_reply_attr(request, &attributes, kCacheSeconds);
}

void ReadDirectory(fuse_req_t request, fuse_ino_t inode, size_t size,
                   off_t offset, fuse_file_info*) {
  if (inode != FUSE_ROOT_ID) {
    fuse_reply_err(request, ENOTDIR);
    return;
  }
  struct Entry {
    const char* name;
    fuse_ino_t inode;
    mode_t mode;
  };
  const Entry entries[] = {{".", FUSE_ROOT_ID, S_IFDIR},
                           {"..", FUSE_ROOT_ID, S_IFDIR},
                           {kDiskFileName, kDiskInode, S_IFREG}};
  char listing[512];
  size_t used = 0;
  // The offset is the index of the first entry still to send. Each entry carries i + 1 as its own
  // offset, so a caller that got "." and ".." comes back with 2 and receives the disk file. An
  // offset of 3 gives an empty reply, which marks the end of the directory.
  for (off_t i = offset; i < static_cast<off_t>(std::size(entries)); ++i) {
    struct stat attributes {};
    attributes.st_ino = entries[i].inode;
    attributes.st_mode = entries[i].mode;
    const size_t room = std::min(size, sizeof listing) - used;
    const size_t needed = fuse_add_direntry(request, listing + used, room,
                                            entries[i].name, &attributes, i + 1);
    // fuse_add_direntry returns the size the entry needs even when it does not fit, and then
    // writes nothing. Adding that size to used would send bytes that were not filled in.
    if (needed > room) break;
    used += needed;
  }
  fuse_reply_buf(request, listing, used);
}

void Open(fuse_req_t request, fuse_ino_t inode, fuse_file_info* file) {
  DiskFileSystem& fs = Of(request);
  if (inode != kDiskInode) {
    fuse_reply_err(request, EISDIR);
    return;
  }
  if ((file->flags & O_ACCMODE) != O_RDONLY) {
    // Counted before the check below, so refused attempts are included.
    ++fs.counters.writeOpens;
    if (!Writable(fs)) {
      fuse_reply_err(request, EROFS);
      return;
    }
  }
  file->direct_io = 1;
  file->keep_cache = 0;
  fuse_reply_open(request, file);
}

// Holds the request until SIGUSR1, so that a test can change the world (detach
// the loop device, say) at an exact read, whatever the machine's speed.
void PauseBefore(std::uint64_t index) {
  std::fprintf(stderr, "quenvarix-disk-emulator: paused before read %" PRIu64 "\n",
               index);
  std::fflush(stderr);
  sigset_t resume;
  sigemptyset(&resume);
  sigaddset(&resume, SIGUSR1);
  int signal = 0;
  // sigwait needs SIGUSR1 blocked in this thread, which Run arranges before serving. A SIGUSR1
  // sent before the pause stays pending and ends the pause at once.
  while (sigwait(&resume, &signal) != 0) {
  }
}

void Read(fuse_req_t request, fuse_ino_t, size_t size, off_t offset,
          fuse_file_info*) {
  DiskFileSystem& fs = Of(request);
  // The index is the count before this read, so the first read is 0. Reads that fail or start past
  // the end use up an index too, which matters when choosing failFrom and pauseAt.
  const std::uint64_t index = fs.counters.reads++;
  if (fs.pauseAt && index == *fs.pauseAt) PauseBefore(index);
  // Taken after the pause, so the time spent held is not part of what the model sees.
  const std::int64_t arrival = RawNanoseconds();
  const std::uint64_t end = fs.disk->bytes();
  if (offset < 0 || static_cast<std::uint64_t>(offset) >= end) {
    fuse_reply_buf(request, nullptr, 0);
    return;
  }
  // A read that crosses the end is cut short: on a disk of 10,000 bytes, 4096 bytes at offset 8192
  // become 1808.
  const size_t bytes = static_cast<size_t>(
      std::min<std::uint64_t>(size, end - static_cast<std::uint64_t>(offset)));
  ReadRecord record;
  record.offset = offset;
  record.bytes = bytes;
  record.arrival = arrival - fs.start;
  // Every read from failFrom on fails at once. The model is not asked, so its state does not
  // advance, and the trace shows completion and reply equal to the arrival.
  if (fs.failFrom && index >= *fs.failFrom) {
    ++fs.counters.failedReads;
    record.failed = true;
    record.completion = record.replied = record.arrival;
    if (fs.trace != nullptr) fs.trace->Add(record);
    fuse_reply_err(request, EIO);
    return;
  }
  // The model works in absolute raw-clock time, while the trace records hold times relative to
  // fs.start.
  const std::int64_t completion = fs.disk->Complete(arrival, offset, bytes);
  // Fetch the bytes while the model's time runs, not after it.
  if (fs.buffer.size() < bytes) fs.buffer.resize(bytes);
  if (fs.imageFd >= 0) {
    if (::pread(fs.imageFd, fs.buffer.data(), bytes, offset) !=
        static_cast<ssize_t>(bytes)) {
      ++fs.counters.failedReads;
      fuse_reply_err(request, EIO);
      return;
    }
  } else {
    std::memset(fs.buffer.data(), 0, bytes);
  }
  WaitUntil(completion);
  const std::int64_t replied = RawNanoseconds();
  fuse_reply_buf(request, fs.buffer.data(), bytes);

  // A reply 3000 ns after the modelled completion adds 3000 to lateSum. The clock was read just
  // before the reply call, so the cost of that call is not included.
  const std::int64_t late = replied - completion;
  fs.counters.lateSum += late;
  fs.counters.lateMax = std::max(fs.counters.lateMax, late);
  record.completion = completion - fs.start;
  record.replied = replied - fs.start;
  if (fs.trace != nullptr) fs.trace->Add(record);
}

void Write(fuse_req_t request, fuse_ino_t, const char* data, size_t size,
           off_t offset, fuse_file_info*) {
  DiskFileSystem& fs = Of(request);
  ++fs.counters.writes;
  if (!Writable(fs)) {
    fuse_reply_err(request, EROFS);
    return;
  }
  const std::uint64_t end = fs.disk->bytes();
  // A write that would cross the end is refused whole, so the image keeps the size of the disk.
  if (offset < 0 || static_cast<std::uint64_t>(offset) + size > end) {
    fuse_reply_err(request, ENOSPC);
    return;
  }
  // Writes go straight to the image without asking the model or waiting. A short write is reported
  // with its real length.
  const ssize_t written = ::pwrite(fs.imageFd, data, size, offset);
  if (written < 0) {
    fuse_reply_err(request, errno);
    return;
  }
  fuse_reply_write(request, static_cast<size_t>(written));
}

}  // namespace

fuse_lowlevel_ops DiskOperations() {
  fuse_lowlevel_ops operations{};
  operations.lookup = Lookup;
  operations.getattr = GetAttributes;
  operations.readdir = ReadDirectory;
  operations.open = Open;
  operations.read = Read;
  operations.write = Write;
  return operations;
}

}  // namespace qv::emulator
