// The second opinion on drives built to be hard, not to match the presets:
// logical and physical blocks of 512/512, 512/4096 and 4096/4096 over track
// lengths in steps of one physical sector, read-ahead policies and segment
// sizes, host and miss overheads from 20 us to 10 ms, completion noise, a
// host that wakes later the longer it waited, periodic stalls on devices
// without rotation, per-head track lengths, a wobbling spindle and zone
// boundaries inside the probes' span. Each model
// gets a full and a quick run; the table counts, per family, the periods
// within 0.1 % and within 0.5 % (the first included), those undetermined and
// those confidently wrong: a period more than 1 % off (any period for a
// device without rotation), or a verdict that vouches for a figure more than
// 1 % off. Runs the models in worker processes; asserts nothing.
//
// usage: quenvarix_hostile_grid [WORKERS] [--list]
// QV_GRID_SEED=N starts the models' seeds from N instead of 1000, to look for
// weaknesses the default seeds do not trigger; the default keeps tables
// comparable from one change to the next. QV_GRID_SHOW=TEXT runs only the
// models whose family and name contain TEXT and prints their second opinions.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "estimate/estimation_context.h"
#include "estimate/estimation_run.h"
#include "estimate/quick_run.h"
#include "platform/sim/simulated_platform.h"

namespace {

using qv::sim::DriveModel;
using qv::sim::ReadAheadPolicy;

struct Case {
  std::string family;
  std::string name;
  DriveModel model;
};

// A zoned disk of about 500 GB: 16 zones from outerSpt down to half of it,
// every track whole physical blocks.
DriveModel Rotating(double rpm, int outerSpt, std::uint32_t logical,
                    std::uint32_t physical, std::uint64_t seed, int heads = 2) {
  DriveModel model;
  model.rpm = rpm;
  model.heads = heads;
  model.logicalBlockBytes = logical;
  model.physicalBlockBytes = physical;
  const int block = static_cast<int>(physical / 512);
  const std::int64_t cylinders =
      static_cast<std::int64_t>(1e9 / (16.0 * heads * outerSpt * 0.75));
  for (int z = 0; z < 16; ++z) {
    qv::sim::Zone zone;
    zone.cylinders = cylinders;
    int spt = static_cast<int>(std::lround(outerSpt * (1 - 0.5 * z / 15.0)));
    spt -= spt % block;
    zone.sectorsPerTrack = z == 0 ? outerSpt : spt;
    model.zones.push_back(zone);
  }
  model.headSwitchMs = 1.0;
  model.seek = {1.0, cylinders * 4, 6.5, 17.0};
  model.overheadUs = 30;
  model.overheadJitterUs = 10;
  model.seed = seed;
  return model;
}

const double kSpeeds[] = {4200, 5400, 5900, 7200, 10000};

std::uint64_t SeedBase() {
  const char* text = std::getenv("QV_GRID_SEED");
  if (text == nullptr || *text == 0) return 1000;
  char* end = nullptr;
  const unsigned long long base = std::strtoull(text, &end, 10);
  if (*end != 0 || text[0] == '-') {
    std::fprintf(stderr, "QV_GRID_SEED must be a whole number: %s\n", text);
    std::exit(2);
  }
  return base;
}

std::vector<Case> Grid() {
  std::vector<Case> cases;
  std::uint64_t seed = SeedBase();
  const auto add = [&cases](const char* family, const std::string& name,
                            const DriveModel& model) {
    cases.push_back({family, name, model});
  };
  // Track lengths in steps of one physical sector, at five speeds in turn.
  const struct {
    const char* family;
    std::uint32_t logical, physical;
    int first;  // in physical sectors
  } layouts[] = {{"512/512", 512, 512, 2200},
                 {"512/4096", 512, 4096, 150},
                 {"4096/4096", 4096, 4096, 150}};
  for (const auto& layout : layouts) {
    const int block = static_cast<int>(layout.physical / 512);
    for (int i = 0; i < 240; ++i) {
      const int spt = (layout.first + i) * block;
      const double rpm = kSpeeds[i % 5];
      add(layout.family,
          std::to_string(static_cast<int>(rpm)) + " spt " + std::to_string(spt),
          Rotating(rpm, spt, layout.logical, layout.physical, ++seed));
    }
  }
  // Read-ahead policies and segment sizes, with and without a miss overhead,
  // behind a fast host, a slow one and one slower than most strides.
  const struct {
    const char* name;
    ReadAheadPolicy policy;
  } policies[] = {{"slide", ReadAheadPolicy::kSlide},
                  {"abort", ReadAheadPolicy::kAbort},
                  {"continue", ReadAheadPolicy::kContinue}};
  int turn = 0;
  for (const auto& policy : policies) {
    for (const std::uint32_t segment : {64u, 128u, 256u, 513u, 1024u, 4096u}) {
      for (const double miss : {0.0, 150.0, 400.0}) {
        for (const double host : {30.0, 250.0, 1000.0}) {
          const double rpm = kSpeeds[turn % 5];
          const int spt = 1400 + (turn * 97) % 1300;
          ++turn;
          DriveModel model = Rotating(rpm, spt, 512, 512, ++seed);
          model.overheadUs = host;
          model.harder.readAheadSectors = segment;
          model.harder.readAheadPolicy = policy.policy;
          model.harder.readAheadSegments = turn % 3 == 0 ? 4 : 1;
          model.harder.cacheHitUs = 15;
          model.harder.missOverheadUs = miss;
          char name[96];
          std::snprintf(name, sizeof name, "%s seg %u miss %.0f host %.0f %d/%d",
                        policy.name, segment, miss, host, static_cast<int>(rpm), spt);
          add("read-ahead", name, model);
        }
      }
    }
  }
  // Host and miss overheads from 20 us to 10 ms.
  for (const double host : {20.0, 50.0, 100.0, 200.0, 350.0, 500.0, 750.0,
                            1000.0, 2000.0, 5000.0, 10000.0}) {
    for (const double miss : {0.0, 300.0}) {
      for (const double rpm : {5400.0, 7200.0, 10000.0}) {
        const int spt = 1500 + (turn++ * 131) % 1100;
        DriveModel model = Rotating(rpm, spt, 512, 512, ++seed);
        model.overheadUs = host;
        model.overheadJitterUs = host * 0.1;
        model.harder.missOverheadUs = miss;
        char name[96];
        std::snprintf(name, sizeof name, "host %.0f miss %.0f %d/%d", host, miss,
                      static_cast<int>(rpm), spt);
        add("overheads", name, model);
      }
    }
  }
  // Completion noise, with and without a heavy tail, on 512 and 512e.
  for (const double mean : {20.0, 60.0, 120.0, 250.0}) {
    for (const double tail : {0.0, 0.01}) {
      for (const std::uint32_t physical : {512u, 4096u}) {
        const double rpm = kSpeeds[turn % 5];
        const int spt = (1500 + (turn++ * 89) % 1100) / 8 * 8;
        DriveModel model = Rotating(rpm, spt, 512, physical, ++seed);
        model.harder.completionJitterUs = mean;
        model.harder.completionTailShare = tail;
        model.harder.completionTailMinUs = 500;
        char name[96];
        std::snprintf(name, sizeof name, "noise %.0f tail %.2f %u %d/%d", mean,
                      tail, physical, static_cast<int>(rpm), spt);
        add("completion noise", name, model);
      }
    }
  }
  // A host that wakes later the longer it waited, with a little noise.
  for (int i = 0; i < 20; ++i) {
    const double rpm = kSpeeds[i % 5];
    const int spt = (1500 + i * 83) / 8 * 8;
    const std::uint32_t physical = i % 2 == 0 ? 512 : 4096;
    DriveModel model = Rotating(rpm, spt, 512, physical, ++seed);
    model.harder.wakeDelay = true;
    model.harder.completionJitterUs = 20;
    char name[96];
    std::snprintf(name, sizeof name, "late wake %u %d/%d", physical,
                  static_cast<int>(rpm), spt);
    add("late wake", name, model);
  }
  // Periodic stalls on devices without rotation: nothing turns.
  for (const double period : {1000.0, 2000.0, 4000.0, 8333.0, 10000.0}) {
    for (const double length : {50.0, 250.0, 500.0}) {
      for (const double latency : {20.0, 90.0, 300.0}) {
        DriveModel model;
        model.sectors = 500000000;
        model.latencyUs = latency;
        model.overheadUs = 20;
        model.overheadJitterUs = 5;
        model.seed = ++seed;
        model.harder.stallPeriodUs = period;
        model.harder.stallUs = length;
        model.rotationReport = qv::sim::RotationReport{0, 0, std::nullopt};
        char name[96];
        std::snprintf(name, sizeof name, "stall %.0f/%.0f latency %.0f", period,
                      length, latency);
        add("flat stalls", name, model);
      }
    }
  }
  // Adaptive formatting: four heads whose tracks differ by up to a few
  // percent; a wobbling spindle; the first zone ending inside the outer
  // sweep's span.
  for (const double spread : {0.005, 0.02, 0.05}) {
    for (int i = 0; i < 8; ++i) {
      const double rpm = kSpeeds[i % 5];
      const int spt = 1500 + i * 157;
      DriveModel model = Rotating(rpm, spt, 512, 512, ++seed, 4);
      for (qv::sim::Zone& zone : model.zones) {
        for (int head = 0; head < 4; ++head) {
          zone.headSectorsPerTrack.push_back(static_cast<int>(
              std::lround(zone.sectorsPerTrack * (1 - spread * head / 3))));
        }
      }
      char name[96];
      std::snprintf(name, sizeof name, "heads -%.1f%% %d/%d", spread * 100,
                    static_cast<int>(rpm), spt);
      add("per-head tracks", name, model);
    }
  }
  for (const double share : {0.0005, 0.002}) {
    for (const double period : {0.2, 3.0}) {
      for (int i = 0; i < 3; ++i) {
        const double rpm = kSpeeds[(i + turn++) % 5];
        DriveModel model = Rotating(rpm, 1700 + i * 301, 512, 512, ++seed);
        model.harder.wobbleShare = share;
        model.harder.wobblePeriodS = period;
        char name[96];
        std::snprintf(name, sizeof name, "wobble %.2f%% %.1f s %d", share * 100,
                      period, static_cast<int>(rpm));
        add("wobble", name, model);
      }
    }
  }
  for (const std::int64_t cylinders : {3, 10, 40, 150}) {
    for (int i = 0; i < 3; ++i) {
      const double rpm = kSpeeds[(i * 2 + turn++) % 5];
      DriveModel model = Rotating(rpm, 2000 + i * 211, 512, 512, ++seed);
      model.zones[0].cylinders = cylinders;
      model.zones[1].sectorsPerTrack = model.zones[0].sectorsPerTrack * 9 / 10;
      char name[96];
      std::snprintf(name, sizeof name, "first zone %lld cylinders %d",
                    static_cast<long long>(cylinders), static_cast<int>(rpm));
      add("zone boundary", name, model);
    }
  }
  return cases;
}

// What a run gave, for the table.
struct Outcome {
  double period = 0;     // rpm, 0 undetermined
  double vouched = 0;    // the figure the verdict vouches for, 0 none
  bool certain = false;  // the block calls a figure certain
  double addedSeconds = -1;  // drive time of probes added after a report
  double quickSeconds = 0;   // drive time of a quick run's reads
};

std::string Block(const std::string& text) {
  const std::size_t at = text.find("検算(");
  return at == std::string::npos ? std::string() : text.substr(at);
}

Outcome Judge(const qv::SecondOpinion& o, const std::string& text) {
  Outcome out;
  out.period = o.period.rpm;
  if (o.verdict == qv::Verdict::kAgree) out.vouched = o.reportRpm;
  out.certain = Block(text).find("確か") != std::string::npos;
  return out;
}

template <typename Run>
std::string RunOn(const DriveModel& model, Run run) {
  qv::sim::SimulatedPlatform machine;
  machine.AddDrive(0, model);
  qv::UsePlatform(&machine);
  qv::EstimationContext context;
  context.m_selectedDrive = 0;
  run(context);
  qv::UsePlatform(nullptr);
  return context.m_allText;
}

void Measure(const DriveModel& model, Outcome* full, Outcome* quick,
             bool show = false) {
  qv::RunRecord record;
  const std::string fullText = RunOn(model, [&record](qv::EstimationContext& c) {
    qv::RunEstimation(c, &record);
  });
  *full = Judge(record.second, fullText);
  if (show) std::printf("--- full run\n%s\n", Block(fullText).c_str());
  const qv::AddedProbes& added = record.second.added;
  if (added.probes > 0 || added.failed) full->addedSeconds = added.driveSeconds;
  qv::QuickRecord quickRecord;
  const std::string quickText = RunOn(model, [&quickRecord](qv::EstimationContext& c) {
    qv::RunQuickEstimation(c, &quickRecord);
  });
  *quick = Judge(quickRecord.second, quickText);
  if (show) std::printf("--- quick run\n%s\n", Block(quickText).c_str());
  quick->quickSeconds = (quickRecord.outer.driveMs + quickRecord.inner.driveMs) / 1000;
}

enum Class { kWithin01, kWithin05, kOff, kUndetermined, kWrong, kClasses };

Class Classify(const Outcome& o, double truth) {
  const auto off = [truth](double rpm) {
    return truth > 0 ? std::fabs(rpm / truth - 1) : 1.0;
  };
  const bool vouchedWrong = o.vouched > 0 && off(o.vouched) > 0.01;
  if (o.period <= 0) return vouchedWrong ? kWrong : kUndetermined;
  const double e = off(o.period);
  if (e > 0.01 || vouchedWrong) return kWrong;
  if (e <= 0.001) return kWithin01;
  return e <= 0.005 ? kWithin05 : kOff;
}

struct Line {
  std::size_t index;
  Outcome full;
  Outcome quick;
};

void RunWorker(const std::vector<Case>& cases, int worker, int workers, int fd) {
  for (std::size_t i = static_cast<std::size_t>(worker); i < cases.size();
       i += static_cast<std::size_t>(workers)) {
    Line line{i, {}, {}};
    Measure(cases[i].model, &line.full, &line.quick);
    if (write(fd, &line, sizeof line) != static_cast<ssize_t>(sizeof line)) _exit(1);
  }
  _exit(0);
}

std::vector<Line> RunAll(const std::vector<Case>& cases, int workers) {
  std::vector<Line> lines;
  std::vector<int> fds;
  std::vector<pid_t> children;
  for (int w = 0; w < workers; ++w) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
      close(pipeFds[0]);
      RunWorker(cases, w, workers, pipeFds[1]);
    }
    close(pipeFds[1]);
    fds.push_back(pipeFds[0]);
    children.push_back(child);
  }
  for (const int fd : fds) {
    Line line;
    while (read(fd, &line, sizeof line) == static_cast<ssize_t>(sizeof line)) {
      lines.push_back(line);
    }
    close(fd);
  }
  for (const pid_t child : children) waitpid(child, nullptr, 0);
  std::sort(lines.begin(), lines.end(),
            [](const Line& a, const Line& b) { return a.index < b.index; });
  return lines;
}

const char* Percent(double rpm, double truth) {
  static char text[32];
  if (rpm <= 0) return "n/d";
  if (truth <= 0) {
    std::snprintf(text, sizeof text, "%.1f rpm", rpm);
  } else {
    std::snprintf(text, sizeof text, "%+.2f%%", (rpm / truth - 1) * 100);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int workers = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
  const bool list = argc > 2 && std::strcmp(argv[2], "--list") == 0;
  const std::vector<Case> cases = Grid();
  if (const char* show = std::getenv("QV_GRID_SHOW")) {
    for (const Case& c : cases) {
      if ((c.family + ": " + c.name).find(show) == std::string::npos) continue;
      std::printf("=== %s: %s (true %.3f rpm)\n", c.family.c_str(), c.name.c_str(),
                  qv::sim::TrueRpm(c.model));
      Outcome full, quick;
      Measure(c.model, &full, &quick, true);
    }
    return 0;
  }
  const std::vector<Line> lines = RunAll(cases, workers);
  std::vector<std::string> families;
  std::map<std::string, std::array<int, kClasses>> counts[2];
  std::map<std::string, int> sizes;
  std::array<int, kClasses> total[2] = {};
  std::vector<std::string> wrong;
  int addedRuns = 0;
  double addedSum = 0;
  double addedMost = 0;
  int addedOverTen = 0;
  double quickMost = 0;
  for (const Line& line : lines) {
    quickMost = std::max(quickMost, line.quick.quickSeconds);
    addedOverTen += line.full.addedSeconds > 10;
    if (line.full.addedSeconds >= 0) {
      ++addedRuns;
      addedSum += line.full.addedSeconds;
      addedMost = std::max(addedMost, line.full.addedSeconds);
    }
    const Case& c = cases[line.index];
    if (sizes[c.family]++ == 0) families.push_back(c.family);
    const double truth = qv::sim::TrueRpm(c.model);
    const Outcome* runs[2] = {&line.full, &line.quick};
    std::string mistakes;
    for (int r = 0; r < 2; ++r) {
      const Class k = Classify(*runs[r], truth);
      ++counts[r][c.family][k];
      ++total[r][k];
      if (k == kWrong) {
        mistakes += std::string(r == 0 ? " full " : " quick ") +
                    Percent(runs[r]->period, truth) +
                    (runs[r]->certain ? " (確か)" : "");
      }
    }
    if (!mistakes.empty()) wrong.push_back(c.family + ": " + c.name + ":" + mistakes);
    if (list) {
      std::printf("%s | %s | full %s |", c.family.c_str(), c.name.c_str(),
                  Percent(line.full.period, truth));
      std::printf(" quick %s\n", Percent(line.quick.period, truth));
    }
  }
  std::printf("| family | models | run | within 0.1 %% | within 0.5 %% | 0.5-1 %% off "
              "| undetermined | confidently wrong |\n|---|---|---|---|---|---|---|---|\n");
  const auto row = [](const std::string& family, int n, const char* run,
                      const std::array<int, kClasses>& k) {
    std::printf("| %s | %d | %s | %d | %d | %d | %d | %d |\n", family.c_str(), n,
                run, k[kWithin01], k[kWithin01] + k[kWithin05], k[kOff],
                k[kUndetermined], k[kWrong]);
  };
  for (const std::string& family : families) {
    row(family, sizes[family], "full", counts[0][family]);
    row(family, sizes[family], "quick", counts[1][family]);
  }
  row("all", static_cast<int>(lines.size()), "full", total[0]);
  row("all", static_cast<int>(lines.size()), "quick", total[1]);
  std::printf("\nprobes added after the report: %d full runs, drive time mean %.1f s, "
              "most %.1f s, over 10 s in %d; a quick run's reads at most %.1f s\n",
              addedRuns, addedRuns > 0 ? addedSum / addedRuns : 0.0, addedMost,
              addedOverTen, quickMost);
  if (SeedBase() != 1000) {
    std::printf("\nseeds from %llu\n", static_cast<unsigned long long>(SeedBase()));
  }
  std::printf("\nconfidently wrong (%zu models):\n", wrong.size());
  for (const std::string& w : wrong) std::printf("  %s\n", w.c_str());
}
