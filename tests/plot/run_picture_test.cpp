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

DrawnRun PictureOf(const sim::DriveModel& model,
              const std::function<void(sim::SimulatedPlatform&)>& change,
              const std::string& description) {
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
  DrawnRun run;
  RunEstimationRecording(context, &run.record);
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

void ExpectSoundPicture(const DrawnRun& run) {
  EXPECT_EQ(XmlLintErrors(run.svg), "");
  for (const char* id : {"header", "sweep", "sweep-outer", "sweep-inner",
                         "rhythm", "rhythm-outer", "rhythm-inner", "rates",
                         "rates-outer", "rates-inner"}) {
    EXPECT_NE(run.svg.find(std::string("id=\"") + id + "\""), std::string::npos)
        << id;
  }
  EXPECT_EQ(BadCoordinates(run.svg), std::vector<std::string>{});
  EXPECT_NE(run.svg.find("Noto Sans CJK JP"), std::string::npos);
}

TEST(RunPicture, EveryPresetGivesASoundPictureOfItsStridesAndReads) {
  for (const sim::DriveModel& preset : sim::Presets()) {
    SCOPED_TRACE(preset.name);
    const DrawnRun run = PictureOf(preset, nullptr, "QVSIM " + preset.name);
    ExpectSoundPicture(run);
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
    ExpectSoundPicture(run);
    EXPECT_NE(run.svg.find(c.shows), std::string::npos);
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
  ExpectSoundPicture(run);
  EXPECT_NE(run.svg.find("対象 HDD：A&lt;B&gt;&amp;&quot;C&quot; \xEF\xBF\xBD\xEF\xBF\xBD 外付け"),
            std::string::npos);
}

}  // namespace
}  // namespace qv::plot
