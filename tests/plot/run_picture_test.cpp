// The picture of whole simulated runs: well-formed XML (xmllint reads it),
// the expected groups, and no coordinate that is not a finite number, on
// every preset and on drives whose runs go wrong.
#include "ui/plot/run_picture.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

#include "estimate/estimation_context.h"
#include "estimate/quick_run.h"
#include "platform/notice_queue.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/model_file.h"
#include "platform/sim/simulated_platform.h"
#include "tests/support/platform_override.h"

namespace qv::plot {
namespace {

struct DrawnRun {
  RunRecord record;
  std::string svg;
};

// Runs `run` in a context on one simulated drive of `model`.
void RunOn(const sim::DriveModel& model,
           const std::function<void(sim::SimulatedPlatform&)>& change,
           const std::string& description,
           const std::function<void(EstimationContext&)>& run) {
  sim::SimulatedPlatform sim;
  EXPECT_TRUE(sim.AddDrive(0, model));
  if (change) change(sim);
  PlatformOverride use(sim);
  NoticeQueue notices;
  EstimationContext context;
  context.m_notifyWindow = &notices;
  context.m_selectedDrive = 0;
  context.m_driveCount = 1;
  context.m_driveNames[0] = description;
  run(context);
}

DrawnRun PictureOf(const sim::DriveModel& model,
              const std::function<void(sim::SimulatedPlatform&)>& change,
              const std::string& description) {
  DrawnRun run;
  RunOn(model, change, description, [&run](EstimationContext& context) {
    RunEstimation(context, &run.record);
  });
  run.svg = RunPictureSvg(run.record, "0.1.5");
  return run;
}

sim::DriveModel ModelFile(const std::string& name) {
  sim::DriveModel model;
  std::string error;
  EXPECT_TRUE(LoadDriveModel(std::string(QV_PICTURE_MODELS) + "/" + name,
                             &model, &error))
      << error;
  return model;
}

// xmllint's complaints, empty when the document is well-formed.
std::string XmlLintErrors(const std::string& svg) {
  const std::string path = testing::TempDir() + "quenvarix_picture_" +
                           testing::UnitTest::GetInstance()->current_test_info()->name() +
                           ".svg";
  std::ofstream(path, std::ios::binary) << svg;
  std::FILE* pipe = popen(("xmllint --noout '" + path + "' 2>&1").c_str(), "r");
  if (pipe == nullptr) return "xmllint cannot be started";
  std::string out;
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  const int status = pclose(pipe);
  std::remove(path.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return out.empty() ? "xmllint failed (is libxml2-utils installed?)" : out;
  }
  return out;
}

// Every coordinate, length or path attribute whose value is not made of
// finite numbers.
std::vector<std::string> BadCoordinates(const std::string& svg) {
  static const std::regex attribute(
      R"re(\s(x|y|x1|y1|x2|y2|cx|cy|r|width|height|points|d|transform)="([^"]*)")re");
  static const std::regex notFinite("nan|inf", std::regex::icase);
  std::vector<std::string> bad;
  for (std::sregex_iterator it(svg.begin(), svg.end(), attribute), end;
       it != end; ++it) {
    if (std::regex_search((*it)[2].str(), notFinite)) bad.push_back(it->str());
  }
  return bad;
}

// The length in pixels of each revolution arrow ("M x1,y H x2 ...").
std::vector<double> ArrowLengths(const std::string& svg) {
  static const std::regex arrow(R"re(d="M([0-9.]+),[0-9.]+H([0-9.]+)M)re");
  std::vector<double> lengths;
  for (std::sregex_iterator it(svg.begin(), svg.end(), arrow), end; it != end; ++it) {
    lengths.push_back(std::stod((*it)[2].str()) - std::stod((*it)[1].str()));
  }
  return lengths;
}

// A quick run's picture has no row of rates, and no room kept for one.
void ExpectSoundPicture(const std::string& svg, bool quick = false) {
  EXPECT_EQ(XmlLintErrors(svg), "");
  for (const char* id : {"header", "sweep", "sweep-outer", "sweep-inner",
                         "rhythm", "rhythm-outer", "rhythm-inner"}) {
    EXPECT_NE(svg.find(std::string("id=\"") + id + "\""), std::string::npos)
        << id;
  }
  for (const char* id : {"rates", "rates-outer", "rates-inner"}) {
    EXPECT_EQ(svg.find(std::string("id=\"") + id + "\"") == std::string::npos, quick)
        << id;
  }
  EXPECT_NE(svg.find(quick ? "height=\"852\"" : "height=\"1222\""), std::string::npos);
  // A revolution is drawn long enough to read, however short it is.
  for (const double length : ArrowLengths(svg)) EXPECT_GE(length, 40) << length;
  EXPECT_EQ(BadCoordinates(svg), std::vector<std::string>{});
  EXPECT_NE(svg.find("Noto Sans CJK JP"), std::string::npos);
}

// How often `text` occurs in svg[from, to).
int Occurrences(const std::string& svg, const std::string& text,
                std::size_t from, std::size_t to) {
  int n = 0;
  for (std::size_t at = svg.find(text, from); at < to; at = svg.find(text, at + 1)) {
    ++n;
  }
  return n;
}

TEST(RunPicture, EveryPresetGivesASoundPictureOfItsStridesAndReads) {
  for (const sim::DriveModel& preset : sim::Presets()) {
    // Physical sectors behind smaller blocks bias the report's strides; that
    // drive's period is the second opinion's own matter.
    if (sim::PhysicalBlockBytes(preset) > preset.logicalBlockBytes) continue;
    SCOPED_TRACE(preset.name);
    const DrawnRun run = PictureOf(preset, nullptr, "QVSIM " + preset.name);
    ExpectSoundPicture(run.svg);
    if (!sim::IsRotating(preset)) {
      EXPECT_NE(run.svg.find("成功した stride なし"), std::string::npos);
      continue;
    }
    // A rotating preset shows the whole probe of a successful stride.
    for (const ZoneStrides* zone : {&run.record.outerStrides, &run.record.innerStrides}) {
      ASSERT_GE(zone->rhythm.strideIndex, 0);
      EXPECT_GT(zone->stride[zone->rhythm.strideIndex].rpm, 0);
      EXPECT_EQ(zone->rhythm.readMs.size(), 4096u);
    }
    EXPECT_NE(run.svg.find("回転数(推定) " +
                           std::to_string(static_cast<int>(preset.rpm)) + " rpm"),
              std::string::npos);
    // The period of the same reads is drawn across the sweep.
    char period[64];
    std::snprintf(period, sizeof period, ">周期 %.1f rpm<",
                  run.record.second.period.rpm);
    EXPECT_GT(run.record.second.period.rpm, 0);
    EXPECT_NE(run.svg.find(period), std::string::npos) << period;
  }
}

TEST(RunPicture, RunsThatGoWrongStillGiveASoundPicture) {
  const struct Case {
    const char* name;
    sim::DriveModel model;
    std::function<void(sim::SimulatedPlatform&)> change;
    const char* shows;
  } cases[] = {
      {"a failed inner zone", ModelFile("failed-inner-zone.json"), nullptr,
       "(外周のみ)"},
      {"a 15000 rpm disk", ModelFile("15000-rpm.json"), nullptr, "rpm"},
      {"a slow host path", ModelFile("slow-host.json"), nullptr,
       "成功した stride なし"},
      {"the drive does not open: no report at all", *sim::FindPreset("7200"),
       [](sim::SimulatedPlatform& s) { s.FailOpen(0); },
       "結果レポートなし"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DrawnRun run = PictureOf(c.model, c.change, "QVSIM");
    ExpectSoundPicture(run.svg);
    EXPECT_NE(run.svg.find(c.shows), std::string::npos);
  }
}

TEST(RunPicture, QuickRunsShowThePeriodOfEachProbeAndNoRates) {
  const struct Case {
    const char* name;
    sim::DriveModel model;
    int rpm;  // 0: no period
  } cases[] = {
      {"the 7200 preset", *sim::FindPreset("7200"), 7200},
      {"a slow host path", ModelFile("slow-host.json"), 7200},
      {"a disk that does not turn", *sim::FindPreset("ssd"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuickRecord record;
    RunOn(c.model, nullptr, "QVSIM",
          [&record](EstimationContext& context) { RunQuickEstimation(context, &record); });
    const std::string svg = QuickRunPictureSvg(record, "0.1.5");
    ExpectSoundPicture(svg, true);
    EXPECT_EQ(Occurrences(svg, "短縮実行: 回転周期のみ", 0, svg.size()), 2);
    // One period ring per fitting probe, and not one dot by the report's
    // method, which a quick run does not use.
    const std::size_t sweep = svg.find("id=\"sweep-outer\"");
    const std::size_t rhythm = svg.find("id=\"rhythm\"");
    int fitting = 0;
    for (const QuickZone* zone : {&record.outer, &record.inner}) {
      for (int i = 0; i < zone->count; ++i) fitting += zone->probe[i].fits() ? 1 : 0;
    }
    EXPECT_EQ(Occurrences(svg, "fill=\"#ffffff\" stroke=\"#1a7a3a\"", sweep, rhythm),
              fitting);
    EXPECT_EQ(Occurrences(svg, "r=\"4.5\" fill=\"#1f4e9c\"", sweep, rhythm), 0);
    EXPECT_EQ(Occurrences(svg, ">測定なし<", rhythm, svg.size()), 0);
    if (c.rpm == 0) {
      EXPECT_EQ(fitting, 0);
      continue;
    }
    EXPECT_GT(fitting, 0);
    EXPECT_NE(svg.find("周期 " + std::to_string(c.rpm) + ".0 rpm"), std::string::npos);
    EXPECT_NE(svg.find("自己申告 " + std::to_string(c.rpm) + " rpm"), std::string::npos);
    // The revolution is the period of the probe shown.
    char revolution[40];
    std::snprintf(revolution, sizeof revolution, "1回転 = %.2f ms", 60000.0 / c.rpm);
    EXPECT_EQ(Occurrences(svg, revolution, rhythm, svg.size()), 2) << revolution;
  }
}

TEST(RunPicture, TheDrivesOwnWordIsShownBesideTheReport) {
  const DrawnRun run = PictureOf(*sim::FindPreset("7200"), nullptr, "QVSIM");
  const struct Case {
    ReportedRotation said;
    const char* header;
    bool level;
  } cases[] = {
      {{ReportedRotation::Kind::kRate, 7200, "VPD B1h"},
       "自己申告の回転数：7200 rpm (VPD B1h)", true},
      {{ReportedRotation::Kind::kNonRotating, 0, "seek penalty"},
       "自己申告の回転数：回転しない媒体 (seek penalty)", false},
      {{}, "自己申告の回転数：応答なし", false},
  };
  for (const Case& c : cases) {
    RunRecord record = run.record;
    record.second.reported = c.said;
    const std::string svg = RunPictureSvg(record, "0.1.5");
    EXPECT_EQ(XmlLintErrors(svg), "");
    EXPECT_NE(svg.find(c.header), std::string::npos) << c.header;
    EXPECT_EQ(svg.find("自己申告 7200 rpm") != std::string::npos, c.level)
        << c.header;
  }
}

TEST(RunPicture, TheDescriptionIsEscapedAndCleaned) {
  const DrawnRun run = PictureOf(*sim::FindPreset("5400"), nullptr,
                            std::string("A<B>&\"C\" \x01\xFF 外付け"));
  ExpectSoundPicture(run.svg);
  EXPECT_NE(run.svg.find("対象 HDD：A&lt;B&gt;&amp;&quot;C&quot; \xEF\xBF\xBD\xEF\xBF\xBD 外付け"),
            std::string::npos);
}

}  // namespace
}  // namespace qv::plot
