// The surface profile against the truth of the simulated drive: for every
// rotating preset and every model given (by default those of bench/models
// and platform/sim/models), the zones found against the model's, the worst
// boundary error in tracks, the worst rate error (zone media rates, and the
// rate curve wherever its sample lies inside one zone), the worst seek error
// above one track and the drive time. Prints a table, then the model whose
// profile took the most host CPU time; asserts nothing.
// QV_PROFILE_SEED=N gives every model the seed N instead of its own (the
// jitter and the spindle's angle at time 0), to sweep seeds;
// QV_PROFILE_SEEKS=P lists every seek more than P % off its model;
// QV_PROFILE_STEPS=1 lists the drive time of each step of each model's run
// (its own, and with the steps it called).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "estimate/estimation_context.h"
#include "estimate/surface_profile.h"
#include "platform/sim/disk_mechanics.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/model_file.h"
#include "platform/sim/simulated_platform.h"

namespace {

using qv::sim::DriveModel;

struct Named {
  std::string name;
  DriveModel model;
};

void AddFolder(const std::string& folder, std::vector<Named>& models) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    DriveModel model;
    std::string error;
    if (!qv::sim::LoadDriveModel(file.string(), &model, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      continue;
    }
    if (qv::sim::IsRotating(model)) models.push_back({file.stem().string(), model});
  }
}

struct ZoneTruth {
  std::int64_t first;  // sector
  int spt;
  std::vector<int> heads;  // each head's own length, where they have one
};

std::vector<ZoneTruth> Truth(const DriveModel& m) {
  std::vector<ZoneTruth> zones;
  std::int64_t lba = 0;
  for (const qv::sim::Zone& z : m.zones) {
    zones.push_back({lba, z.sectorsPerTrack, z.headSectorsPerTrack});
    lba += z.cylinders * qv::sim::CylinderSectors(m, z);
  }
  return zones;
}

// A cylinder's tracks pass one a turn: its heads' mean length a turn.
double MeanTrack(const ZoneTruth& t) {
  if (t.heads.empty()) return t.spt;
  double sum = 0;
  for (const int l : t.heads) sum += l;
  return sum / static_cast<double>(t.heads.size());
}

// The length found against the truth: each head's, head by head, where
// they differ.
bool LengthWrong(const qv::ProfileZone& f, const ZoneTruth& t) {
  if (!t.heads.empty() || !f.headSectorsPerTrack.empty()) {
    return f.headSectorsPerTrack != t.heads;
  }
  return f.sectorsPerTrack != t.spt;
}

int ZoneOf(const std::vector<ZoneTruth>& zones, std::int64_t sector) {
  int z = 0;
  while (z + 1 < static_cast<int>(zones.size()) && zones[z + 1].first <= sector) ++z;
  return z;
}

std::string Lengths(int spt, const std::vector<int>& heads) {
  if (heads.empty()) return std::to_string(spt);
  std::string text;
  for (const int l : heads) text += (text.empty() ? "" : "/") + std::to_string(l);
  return text;
}

struct Row {
  std::string name;
  int found = 0;
  int truth = 0;
  int wrongLengths = 0;
  int wrongSure = 0;    // wrong zones stated with the strongest certainty
  int wrongFairly = 0;  // and with the middle one
  double worstTracks = 0;
  double worstRate = 0;
  double worstSeek = 0;
  double worstSureSeek = 0;  // among the points not marked as in doubt
  double seconds = 0;
  double cpuSeconds = 0;  // the host's, the simulated drive's own included
  std::string layout;  // found / true
};

Row Measure(const Named& named) {
  const DriveModel& m = named.model;
  qv::sim::SimulatedPlatform machine;
  machine.AddDrive(0, m);
  qv::UsePlatform(&machine);
  qv::EstimationContext context;
  context.m_selectedDrive = 0;
  qv::ProfileRecord r;
  qv::ProfileOptions options;
  const bool steps = std::getenv("QV_PROFILE_STEPS") != nullptr;
  options.timeSteps = steps;
  const std::clock_t started = std::clock();
  qv::RunSurfaceProfile(context, options, &r);
  const std::clock_t ended = std::clock();
  qv::UsePlatform(nullptr);

  for (const qv::StepSeconds& s : steps ? r.steps : std::vector<qv::StepSeconds>{}) {
    std::fprintf(stderr, "%s: %-16s %6.2f s own, %6.2f s all, %5d times\n", named.name.c_str(),
                 s.name, s.seconds, s.total, s.times);
  }
  Row row;
  row.name = named.name;
  row.cpuSeconds = static_cast<double>(ended - started) / CLOCKS_PER_SEC;
  row.seconds = r.driveSeconds;
  const char* found = qv::TextOf(r.layout).name;
  row.layout = std::string(found != nullptr ? found : "-") + "/" +
               (m.harder.serpentineCylinders > 0 ? "serpentine" : "cylinders");
  const std::vector<ZoneTruth> zones = Truth(m);
  row.truth = static_cast<int>(zones.size());
  row.found = static_cast<int>(r.zones.size());
  const std::int64_t block = r.blockBytes / 512;
  const double rpm = qv::sim::TrueRpm(m);
  // Every true boundary against the nearest found one, in the inner zone's
  // tracks; every found zone's length and media rate against its truth.
  for (std::size_t z = 1; z < zones.size(); ++z) {
    double best = 1e18;
    for (const qv::ProfileZone& f : r.zones) {
      best = std::min(best, std::fabs(static_cast<double>(f.firstBlock * block -
                                                          zones[z].first)));
    }
    row.worstTracks = std::max(row.worstTracks, best / zones[z].spt);
  }
  // A found zone is wrong when its length is, or when one of its ends lies
  // more than a track from the true boundary nearest to it.
  const auto endWrong = [&](std::int64_t sector, bool rangeEnd) {
    if (rangeEnd) return false;
    std::int64_t best = INT64_MAX;
    int spt = zones.front().spt;
    for (std::size_t z = 1; z < zones.size(); ++z) {
      const std::int64_t off = std::llabs(sector - zones[z].first);
      if (off < best) {
        best = off;
        spt = zones[z].spt;
      }
    }
    return best > spt;
  };
  for (std::size_t i = 0; i < r.zones.size(); ++i) {
    const qv::ProfileZone& f = r.zones[i];
    const std::int64_t middle = (f.firstBlock + f.lastBlock) / 2 * block;
    const ZoneTruth& t = zones[ZoneOf(zones, middle)];
    row.wrongLengths += LengthWrong(f, t);
    const bool wrong = LengthWrong(f, t) ||
                       endWrong(f.firstBlock * block, i == 0) ||
                       endWrong((f.lastBlock + 1) * block, i + 1 == r.zones.size());
    if (wrong && std::getenv("QV_PROFILE_WRONG") != nullptr) {
      std::fprintf(stderr, "%s: zone %zu %lld..%lld spt %s (true %s) %s\n",
                   named.name.c_str(), i + 1, static_cast<long long>(f.firstBlock),
                   static_cast<long long>(f.lastBlock), Lengths(f.sectorsPerTrack, f.headSectorsPerTrack).c_str(),
                   Lengths(t.spt, t.heads).c_str(), qv::TextOf(f.certainty).name);
    }
    row.wrongSure += wrong && f.certainty == qv::ZoneCertainty::kHigh;
    row.wrongFairly += wrong && f.certainty == qv::ZoneCertainty::kMedium;
    const double media = MeanTrack(t) * 512.0 * rpm / 60 / 1e6;
    row.worstRate = std::max(row.worstRate, std::fabs(f.mediaMBps / media - 1) * 100);
  }
  for (const qv::ProfilePlace& p : r.places) {
    const std::int64_t first = p.offset / 512;
    const int z = ZoneOf(zones, first);
    const std::int64_t last = first + 5LL * zones[z].spt;
    if (p.mbps <= 0 || ZoneOf(zones, last) != z) continue;
    // Written serpentine, the step from a band's last track to the next
    // band's first is a seek across the band, which no skew hides: a sample
    // over it streams slower than the zone, as one across a boundary does.
    const std::int64_t band = m.harder.serpentineCylinders *
                              qv::sim::CylinderSectors(m, m.zones[z]);
    if (band > 0 && (first - zones[z].first) / band != (last - zones[z].first) / band) {
      continue;
    }
    const double streaming = qv::sim::StreamingRate(m, z) / 1e6;
    row.worstRate = std::max(row.worstRate, std::fabs(p.mbps / streaming - 1) * 100);
  }
  const qv::sim::DiskMechanics mechanics(m);
  for (const qv::SeekPoint& s : r.seeks) {
    if (s.distanceTracks <= 1.5) continue;
    const auto from = mechanics.Locate(static_cast<std::uint64_t>(s.fromOffset / 512));
    const auto to = mechanics.Locate(static_cast<std::uint64_t>(s.toOffset / 512));
    const std::int64_t distance = std::llabs(from.cylinder - to.cylinder);
    const double model = distance == 0 ? (from.head == to.head ? 0 : m.headSwitchMs)
                                       : qv::sim::SeekSeconds(m, distance) * 1000;
    if (model <= 0) continue;
    row.worstSeek = std::max(row.worstSeek, std::fabs(s.seekMs / model - 1) * 100);
    const char* list = std::getenv("QV_PROFILE_SEEKS");
    if (list != nullptr && std::fabs(s.seekMs / model - 1) * 100 > std::atof(list)) {
      std::fprintf(stderr, "%s: seek %lld->%lld (%.1f tracks, %lld cylinders) %.3f ms (model %.3f) %s\n",
                   named.name.c_str(), static_cast<long long>(s.fromOffset / 512),
                   static_cast<long long>(s.toOffset / 512), s.distanceTracks,
                   static_cast<long long>(distance), s.seekMs, model, s.sure ? "sure" : "unsure");
    }
    if (s.sure) {
      row.worstSureSeek = std::max(row.worstSureSeek, std::fabs(s.seekMs / model - 1) * 100);
    }
  }
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Named> models;
  for (const DriveModel& preset : qv::sim::Presets()) {
    if (qv::sim::IsRotating(preset)) models.push_back({preset.name, preset});
  }
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) AddFolder(argv[i], models);
  } else {
    AddFolder(QV_BENCH_MODELS, models);
    AddFolder(QV_SIM_MODELS, models);
  }
  if (const char* seed = std::getenv("QV_PROFILE_SEED")) {
    for (Named& named : models) named.model.seed = std::strtoull(seed, nullptr, 10);
  }
  std::printf("| model | zones found/true | wrong lengths | worst boundary (tracks) | "
              "worst rate error | worst seek error (all / sure) | drive s | wrong zones stated 確実 / ほぼ確実 | layout found/true |\n"
              "|---|---|---|---|---|---|---|---|---|\n");
  Row slowest;
  double cpuSeconds = 0;
  for (const Named& named : models) {
    const Row row = Measure(named);
    if (row.cpuSeconds >= slowest.cpuSeconds) slowest = row;
    cpuSeconds += row.cpuSeconds;
    // No zone found: no boundary to measure.
    char worst[32];
    std::snprintf(worst, sizeof worst, "%.2f", row.worstTracks);
    std::printf("| %s | %d/%d | %d | %s | %.2f %% | %.2f %% / %.2f %% | %.1f | %d / %d | %s |\n",
                row.name.c_str(), row.found, row.truth, row.wrongLengths,
                row.found == 0 ? "-" : worst, row.worstRate, row.worstSeek, row.worstSureSeek, row.seconds,
                row.wrongSure, row.wrongFairly, row.layout.c_str());
    std::fflush(stdout);
  }
  std::printf("\ntargets: every zone found with its exact length, boundaries within "
              "1 track, rates within 1 %% (media) and 2 %% (curve against the "
              "streaming rate), seeks within 5 %%, at most 90 s of drive time, no wrong zone stated as "
              "sure\n");
  // The user waits for the analyses on top of the drive.
  std::printf("\nhost CPU: most %.2f s (%s), all models %.2f s\n", slowest.cpuSeconds,
              slowest.name.c_str(), cpuSeconds);
  return 0;
}
