/*
 * Takes a profiling run from its request to its log and record. RunSurfaceProfile fills in the
 * drive and the range, rounded to whole read blocks, and starts a Profiler only when that range
 * can be used. Run goes through the measuring steps in a fixed order, and WriteTable then prints
 * what they left in the shared ProfileRecord. The record's done flag, set near the end of Run,
 * tells RunSurfaceProfile whether to log a failure instead.
 */
#include "estimate/surface_profile.h"

#include <algorithm>
#include <string>

#include "estimate/profiler.h"

namespace qv {

namespace profiling {

void Profiler::WriteTable() {
  AppendLog(context_,
            "====== 表面の様子 ======\r\n"
            "区画  先頭ブロック      末尾ブロック      セクタ/周  媒体速度     確かさ\r\n");
  int n = 0;
  for (const ProfileZone& z : r_.zones) {
    // Heads of their own lengths: each head's, head by head.
    const std::string length = z.headSectorsPerTrack.empty()
                                   ? std::to_string(z.sectorsPerTrack)
                                   : HeadLengthsText(z.headSectorsPerTrack);
    // Without a doubt the brackets and the text between them are all empty strings, so the line
    // ends after the certainty.
    AppendLog(context_, "%4d  %16lld  %16lld  %9s  %7.1f MB/s  %s%s%s%s\r\n", ++n,
              static_cast<long long>(z.firstBlock),
              static_cast<long long>(z.lastBlock), length.c_str(),
              z.mediaMBps, TextOf(z.certainty).log,
              z.doubt == ZoneDoubt::kNone ? "" : " (", TextOf(z.doubt).log,
              z.doubt == ZoneDoubt::kNone ? "" : ")");
  }
  if (r_.zones.empty()) AppendLog(context_, "区画は分からない\r\n");
  // Heads may differ at the start of the range or only in some zone; either one calls for the note
  // on how to read the columns above.
  bool heads = !r_.headSectorsPerTrack.empty();
  for (const ProfileZone& z : r_.zones) heads = heads || !z.headSectorsPerTrack.empty();
  if (heads) {
    AppendLog(context_,
              "トラック長 ： ヘッドごとに違う (セクタ/周はヘッドの順、媒体速度はその平均から)\r\n");
  }
  if (r_.layout == TrackLayout::kSerpentine) {
    AppendLog(context_, "トラックの並び ： %s\r\n", TextOf(r_.layout).log);
  }
  // An unknown overhead is mentioned only when seeks were measured; without them the log leaves
  // the line out.
  if (r_.overheadMs >= 0) {
    AppendLog(context_, "読み出し前の時間 ： %.3f ms\r\n", r_.overheadMs);
  } else if (!r_.seeks.empty()) {
    AppendLog(context_, "読み出し前の時間 ： 分からない\r\n");
  }
  if (ProfileWasCut(r_)) {
    const ProfileCuts& c = r_.cuts;
    AppendLog(context_,
              "予算で省いた分 ： 場所 %d/%d, 途中までの境目 %d, シーク距離 %d/%d, "
              "ランダム読み出し %d/%d, 打ち切った読み出し %d\r\n",
              static_cast<int>(r_.places.size()), c.placesPlanned, c.boundariesLeft,
              c.seekDistances, c.seekDistancesPlanned,
              static_cast<int>(r_.accesses.size()), c.randomReadsPlanned,
              c.readsStopped);
  }
  AppendLog(context_, "所要時間 ： %.1f 秒 (予算 %.0f 秒)\r\n"
                      "========================\r\n\r\n",
            r_.driveSeconds, r_.budgetSeconds);
}

void Profiler::Run() {
  start_ = device_.Seconds();
  Report(0);
  Places();
  Boundaries();
  Zones();
  Seeks();
  ResumeBoundaries();
  // Taken after the last measuring step, so that resumed boundaries count, and before WriteTable,
  // which prints it.
  r_.driveSeconds = device_.Seconds() - start_;
  // Copied into the record, which outlives the profiler and its step list.
  r_.steps = steps_.steps();
  r_.done = true;
  AppendLog(context_,
            "終了\r\n"
            "-↑-途中経過-----------------------------------------------------------------------\r\n\r\n\r\n");
  // Raised around the table alone, so the progress lines before it are appended with the flag
  // down.
  context_.m_inReport = true;
  WriteTable();
  context_.m_inReport = false;
  Report(1);
}

}  // namespace profiling

using profiling::Profiler;

std::string ProfileProgressText(const ProfileProgress& p) {
  char text[96];
  std::snprintf(text, sizeof text, "進捗 %3d%%  経過 %.0f 秒  残り約 %.0f 秒",
                static_cast<int>(std::floor(p.share * 100)), p.elapsedSeconds,
                p.leftSeconds);
  return text;
}

// Compares what was done with what was planned. A record whose run never started has 0 on both
// sides and does not count as cut.
bool ProfileWasCut(const ProfileRecord& r) {
  const ProfileCuts& c = r.cuts;
  return static_cast<int>(r.places.size()) < c.placesPlanned || c.boundariesLeft > 0 ||
         c.seekDistances < c.seekDistancesPlanned ||
         static_cast<int>(r.accesses.size()) < c.randomReadsPlanned ||
         c.readsStopped > 0;
}

EnumText TextOf(ZoneCertainty certainty) {
  switch (certainty) {
    case ZoneCertainty::kHigh: return {"high", "確実"};
    case ZoneCertainty::kMedium: return {"medium", "ほぼ確実"};
    case ZoneCertainty::kLow: return {"low", "不確か"};
  }
  // The switch has no default, so a compiler that checks enums can point out an enumerator without
  // a case; this serves values outside the enum.
  return {"", ""};
}

EnumText TextOf(ZoneDoubt doubt) {
  switch (doubt) {
    // No doubt has no code, but its log text must be an empty string and not null, as WriteTable
    // passes it to %s.
    case ZoneDoubt::kNone: return {nullptr, ""};
    case ZoneDoubt::kOnePlace: return {"onePlace", "測った場所が 1 つ"};
    case ZoneDoubt::kLooseBoundary: return {"looseBoundary", "境目の当てはまりが悪い"};
    case ZoneDoubt::kTrackOfBoundary:
      return {"trackOfBoundary", "境目のトラックが決まらない"};
    case ZoneDoubt::kOpenBoundary: return {"openBoundary", "境目が決まらない"};
    case ZoneDoubt::kUnmeasured: return {"unmeasured", "区画内を測っていない"};
    case ZoneDoubt::kPerHeadTracks:
      return {"perHeadTracks", "ヘッドごとにトラック長が違う"};
    case ZoneDoubt::kHeadsToTheBlock:
      return {"headsToTheBlock", "ヘッドごとの長さはブロック単位まで"};
    case ZoneDoubt::kHeadOrder:
      return {"headOrder", "ヘッドの順が決まらない"};
    case ZoneDoubt::kHeadsWithinBlock:
      return {"headsWithinBlock", "ヘッドごとの長さが 1 ブロック未満違う"};
    case ZoneDoubt::kPacesUnread:
      return {"pacesUnread", "ヘッドごとの長さの違いが読めない"};
    case ZoneDoubt::kRateBelied:
      return {"rateBelied", "区画内の転送速度がトラック長・周期と矛盾"};
  }
  return {nullptr, ""};
}

EnumText TextOf(TrackLayout layout) {
  switch (layout) {
    case TrackLayout::kUnknown: return {nullptr, "分からない"};
    case TrackLayout::kCylinders: return {"cylinders", "シリンダごと"};
    case TrackLayout::kSerpentine:
      return {"serpentine", "蛇行 (帯ごとに面を往復する。シーク距離はブロック順のトラック数)"};
  }
  return {nullptr, ""};
}

std::string CheckProfileRange(const ProfileOptions& options,
                              std::int64_t diskBytes) {
  // A negative end stands for the end of the disk, so the checks below see a real position.
  const std::int64_t to = options.toByte < 0 ? diskBytes : options.toByte;
  if (options.fromByte < 0 || to > diskBytes) {
    return "--range reaches beyond the disk's " + std::to_string(diskBytes) +
           " bytes";
  }
  if (options.fromByte >= to) return "--range must run from a lower to a higher place";
  return {};
}

void RunSurfaceProfile(EstimationContext& context, const ProfileOptions& options,
                       ProfileRecord* record) {
  ProfileRecord local;
  // The run always has a record to fill, as the log is printed from it even when the caller wants
  // none.
  ProfileRecord& r = record != nullptr ? *record : local;
  r.drive = context.m_selectedDrive;
  if (r.drive >= 0 && r.drive < context.m_driveCount) {
    r.description = context.m_driveNames[r.drive];
  }
  r.budgetSeconds = options.budgetSeconds;
  AppendLogNotify(context,
                  "-↓-途中経過(表面)----------------------------------------------------------------\r\n"
                  "対象 ： PHYSICALDRIVE%d (%s)\r\n\r\n",
                  r.drive, r.description.c_str());
  const std::int64_t diskBytes =
      static_cast<std::int64_t>(GetDriveSectorCount(r.drive)) * kSectorBytes;
  {
    // This scope destroys the profiler before the window is told that the run ended.
    Profiler profiler(context, options, r);
    const DriveBlocks blocks = GetDriveBlocks(r.drive);
    // A drive that reports a smaller logical block, or 0, is given the sector size.
    r.blockBytes = std::max<std::uint32_t>(blocks.logicalBytes, kSectorBytes);
    r.readBytes = ProfileBlockBytes(r.drive);
    // Both ends round down to a whole read block: with blocks of 4096, byte 10000 becomes 8192.
    r.fromByte = options.fromByte / r.readBytes * r.readBytes;
    r.toByte = (options.toByte < 0 ? diskBytes : options.toByte) / r.readBytes *
               r.readBytes;
    // The rounded range needs its own check: with blocks of 4096, 5000 to 8000 passes
    // CheckProfileRange, yet both ends become 4096 and nothing is left to read.
    if (profiler.ok() && diskBytes > 0 && CheckProfileRange(options, diskBytes).empty() &&
        r.toByte > r.fromByte) {
      profiler.Run();
    }
  }
  // Reached for a device that is not ok, a disk of size 0 and a refused range alike; the log
  // closes its progress section here because Run did not.
  if (!r.done) {
    AppendLog(context,
              "読めない\r\n"
              "-↑-途中経過-----------------------------------------------------------------------\r\n\r\n\r\n");
  }
  // Posted last and on failure too, so a window waiting for the end hears of it once the record
  // and the log are complete.
  if (context.m_notifyWindow != nullptr) {
    context.m_notifyWindow->Post(WM_LOG_UPDATE, 0, kLogRunEnded);
  }
}

}  // namespace qv
