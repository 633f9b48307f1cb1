/*
 * Turns a finished profile into JSON or CSV text, and shows the progress of a running one beside
 * its log. In a live run the worker thread leaves its newest progress in a slot under a mutex and
 * posts a message; the waiting thread then prints the new log text and hands the progress to a
 * ProgressPrinter. The printer remembers the line it has drawn, so that log text and the redrawn
 * line can share a terminal. The two text writers keep no state and depend only on the record.
 */
#include "ui/cli/profile_output.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include <nlohmann/json.hpp>

#include "estimate/head_tracks.h"
#include "platform/console.h"
#include "ui/cli/live_log.h"

namespace qv::cli {

namespace {

using nlohmann::json;

constexpr double kShowEverySeconds = 0.5;

// A period that does not fit has no numbers at all, only the name of the misfit, so a reader of
// the JSON must look at "fits" first.
json Period(const ProbePeriod& p) {
  if (!p.fits()) return {{"fits", false}, {"misfit", TextOf(p.misfit).name}};
  return {{"fits", true},
          {"sectorsPerTrack", p.sectorsPerTrack},
          {"periodMs", p.periodMs},
          {"rpm", p.rpm()},
          {"turnsWaited", p.turnsWaited}};
}

// The share is of the range's end, not of its length: with a range from 500 to 1000, offset 500
// gives 50, not 0. An end of 0 gives 0 instead of a division by zero.
double Percent(const ProfileRecord& r, std::int64_t offset) {
  return r.toByte > 0 ? 100.0 * static_cast<double>(offset) / static_cast<double>(r.toByte)
                      : 0;
}

}  // namespace

std::string ProfileJson(const ProfileRecord& r, const char* version,
                        const std::string& devicePath) {
  json result = {{"version", version},
                 {"drive", r.drive},
                 {"description", r.description},
                 {"profile", true},
                 {"done", r.done}};
  if (!devicePath.empty()) result["device"] = devicePath;
  // An unfinished profile ends up with the identifying keys alone; the curve, the zones and the
  // rest are absent, not empty.
  if (r.done) {
    json curve = json::array();
    // A place without a positive rate stays in the curve with a null rate, so the array has as
    // many entries as the record has places.
    for (const ProfilePlace& p : r.places) {
      curve.push_back({{"offsetBytes", p.offset},
                       {"percent", Percent(r, p.offset)},
                       {"MBps", p.mbps > 0 ? json(p.mbps) : json(nullptr)},
                       {"period", Period(p.period)},
                       {"headSectorsPerTrack", p.headSectorsPerTrack.empty()
                                                   ? json(nullptr)
                                                   : json(p.headSectorsPerTrack)}});
    }
    json zones = json::array();
    for (const ProfileZone& z : r.zones) {
      zones.push_back({{"firstBlock", z.firstBlock},
                       {"lastBlock", z.lastBlock},
                       {"sectorsPerTrack", z.sectorsPerTrack},
                       {"headSectorsPerTrack", z.headSectorsPerTrack.empty()
                                                   ? json(nullptr)
                                                   : json(z.headSectorsPerTrack)},
                       {"rpm", z.rpm},
                       {"mediaMBps", z.mediaMBps},
                       {"places", z.places},
                       {"certainty", TextOf(z.certainty).name},
                       {"doubt", z.doubt == ZoneDoubt::kNone
                                     ? json(nullptr)
                                     : json(TextOf(z.doubt).name)}});
    }
    json seeks = json::array();
    for (const SeekPoint& s : r.seeks) {
      seeks.push_back({{"distanceTracks", s.distanceTracks},
                       {"fromBytes", s.fromOffset},
                       {"toBytes", s.toOffset},
                       {"seekMs", s.seekMs},
                       {"spreadMs", s.spreadMs > 0 ? json(s.spreadMs) : json(nullptr)},
                       {"sure", s.sure}});
    }
    json accesses = json::array();
    for (const AccessPoint& a : r.accesses) {
      accesses.push_back({{"distanceTracks", a.distanceTracks},
                          {"fromBytes", a.fromOffset},
                          {"toBytes", a.toOffset},
                          {"ms", a.ms}});
    }
    result["blockBytes"] = r.blockBytes;
    result["readBytes"] = r.readBytes;
    result["rangeBytes"] = {{"from", r.fromByte}, {"to", r.toByte}};
    result["points"] = r.points;
    result["curve"] = curve;
    result["zones"] = zones;
    // An overhead of 0 is a value and is written; only a negative one becomes null. The spread of
    // a seek differs: there 0 becomes null too.
    result["seek"] = {{"overheadMs", r.overheadMs >= 0 ? json(r.overheadMs) : json(nullptr)},
                      {"curve", seeks},
                      {"random", accesses}};
    result["headSectorsPerTrack"] =
        r.headSectorsPerTrack.empty() ? json(nullptr) : json(r.headSectorsPerTrack);
    result["trackLayout"] =
        r.layout == TrackLayout::kUnknown ? json(nullptr) : json(TextOf(r.layout).name);
    result["budgetSeconds"] = r.budgetSeconds;
    result["driveSeconds"] = r.driveSeconds;
    const ProfileCuts& c = r.cuts;
    // Places and random reads are counted from the lists themselves and stand beside the planned
    // numbers, so a reader can see how much was left out: 40 places of 64 planned, say.
    result["budgetCuts"] = {{"cut", ProfileWasCut(r)},
                            {"places", static_cast<int>(r.places.size())},
                            {"placesPlanned", c.placesPlanned},
                            {"boundariesLeft", c.boundariesLeft},
                            {"seekDistances", c.seekDistances},
                            {"seekDistancesPlanned", c.seekDistancesPlanned},
                            {"randomReads", static_cast<int>(r.accesses.size())},
                            {"randomReadsPlanned", c.randomReadsPlanned},
                            {"readsStopped", c.readsStopped}};
  }
  // Bytes that are not valid UTF-8, in a description or a path, are replaced; the library's
  // default would throw here and lose the whole result.
  return result.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string ProfileCsv(const ProfileRecord& r) {
  std::string text =
      "offset_bytes,percent,mb_per_s,sectors_per_track,rpm,head_sectors_per_track\n";
  char line[160];
  for (const ProfilePlace& p : r.places) {
    int n = std::snprintf(line, sizeof line, "%lld,%.3f,%.3f,",
                          static_cast<long long>(p.offset), Percent(r, p.offset),
                          p.mbps);
    if (p.period.fits()) {
      std::snprintf(line + n, sizeof line - n, "%d,%.1f", p.period.sectorsPerTrack,
                    p.period.rpm());
    } else {
      // This single comma leaves both the track length and the rpm empty and keeps the columns
      // aligned: offset 0 at 150 MB/s without a fit gives "0,0.000,150.000,," before the head
      // column.
      std::snprintf(line + n, sizeof line - n, ",");
    }
    text += line;
    // Each head's length where they differ, in the order met: "2188/2279".
    text += ',' + HeadLengthsText(p.headSectorsPerTrack) + '\n';
  }
  return text;
}

void ProgressPrinter::Show(const ProfileProgress& p) {
  const bool last = p.share >= 1;
  // After a line at 2.0 s, progress at 2.3 s is dropped and progress at 2.5 s is shown. The
  // initial -1 lets the first one through, and a share of 1 passes at any time.
  if (!last && shownAt_ >= 0 && p.elapsedSeconds < shownAt_ + kShowEverySeconds) return;
  shownAt_ = p.elapsedSeconds;
  if (terminal_) {
    line_ = ProfileProgressText(p);
    // The erase after the text removes what a longer earlier line left behind. The last line gets
    // a newline and no longer counts as drawn, so later log text does not wipe it.
    std::fprintf(out_, "\r%s\033[K%s", line_.c_str(), last ? "\n" : "");
    drawn_ = !last;
  } else {
    std::fprintf(out_, "%s\n", ProfileProgressText(p).c_str());
  }
  std::fflush(out_);
}

void ProgressPrinter::Print(std::FILE* log, const std::string& text) {
  if (text.empty()) return;
  // The log and the progress may be two streams on one terminal, so each is flushed before the
  // other is written; otherwise the erase could arrive after the text and remove it.
  if (drawn_) {
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
  }
  std::fputs(text.c_str(), log);
  std::fflush(log);
  if (drawn_) {
    std::fprintf(out_, "\r%s\033[K", line_.c_str());
    std::fflush(out_);
  }
}

void RunProfileWithLiveLog(EstimationContext& context, ProfileOptions options,
                           ProfileRecord* record, std::FILE* log) {
  // The worker leaves its latest progress here and wakes this thread, which
  // alone writes to the terminal.
  std::mutex lock;
  ProfileProgress latest;
  bool fresh = false;
  // The callback captures this function's locals by reference, so the worker must have ended
  // before this function returns. A newer progress overwrites one not yet shown.
  options.progress = [&](const ProfileProgress& p) {
    {
      const std::lock_guard<std::mutex> hold(lock);
      latest = p;
      fresh = true;
    }
    if (context.m_notifyWindow != nullptr) {
      context.m_notifyWindow->Post(WM_LOG_UPDATE, 0, kLogTextPending);
    }
  };
  ProgressPrinter printer(stderr, StandardErrorIsTerminal());
  RunWorkerWithLiveLog(
      context, [&context, &options, record] { RunSurfaceProfile(context, options, record); },
      [&](const std::string& text) {
        printer.Print(log, text);
        ProfileProgress p;
        {
          const std::lock_guard<std::mutex> hold(lock);
          // A wake for log text alone brings no new progress. Showing the old one again would
          // repeat the final line, since a share of 1 passes the half-second limit.
          if (!fresh) return;
          p = latest;
          fresh = false;
        }
        // Printed from a copy with the mutex released, so a slow terminal does not hold up the
        // worker.
        printer.Show(p);
      });
}

}  // namespace qv::cli
