// quenvarix-cli as a user runs it: exit codes, error lines, the report,
// the JSON result, the drive list, and record then replay.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// status stays -1 unless the process exits by itself, so an end by signal cannot pass for one of
// the expected codes 0, 1 and 2.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// The scratch files of the running test, removed when it ends.
std::vector<std::string>& ScratchFiles() {
  // A static inside the function is built at its first use, so the list is ready whatever the
  // order in which the other statics are initialised.
  static std::vector<std::string> files;
  return files;
}

// Cleans up from a listener and not at the end of each test body, because a failing ASSERT returns
// from the body early and would leave the files behind. The result of std::remove is ignored: a
// path may be listed twice or never have been written.
class RemoveScratchFiles : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    for (const std::string& path : ScratchFiles()) std::remove(path.c_str());
    ScratchFiles().clear();
  }
};

// The value itself does not matter; its initialiser registers the listener before main runs the
// tests. Append hands the listener over to GoogleTest, which deletes it, so it must not be deleted
// here.
const bool kRemovesScratchFiles = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new RemoveScratchFiles);
  return true;
}();

// Files of their own for each test: ctest runs the tests side by side.
std::string TempPath(const std::string& name) {
  // The same name within one test gives the same path again, which lets a test write a file and
  // later name it with a second call. It works only while a test is running, since
  // current_test_info() is null otherwise.
  const std::string path =
      testing::TempDir() + "quenvarix_cli_" +
      testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
  ScratchFiles().push_back(path);
  return path;
}

// The stream is a temporary and closes at the end of the statement, so the whole text is in the
// file before a following RunCli starts. An existing file is replaced.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the test and not as an error here.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the program through the shell and collects both streams: popen hands back just standard
// output, so standard error goes through a scratch file. The shell splits the arguments at blanks,
// and nothing here quotes them, so paths must not hold blanks or shell characters. A second call
// in the same test overwrites the scratch file, but the earlier Result keeps its own copy.
Result RunCli(const std::string& arguments) {
  const std::string err = TempPath("stderr");
  const std::string command =
      std::string(QV_CLI_PATH) + " " + arguments + " 2>" + err;
  Result result;
  std::FILE* pipe = popen(command.c_str(), "r");
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.out.append(chunk, n);
  // The pipe has been read to its end by now, so the program cannot be stuck on a full pipe.
  // pclose waits for it to exit, and only then is its standard error complete and fit to be read.
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = ReadFile(err);
  return result;
}

TEST(Cli, BadInputEndsWithStatusTwoAndOneLineNamingIt) {
  // Each file breaks at a known place. The JSON ends in the middle of a member, the first trace
  // has a word for a number in its second line, and the second trace is sound up to the block size
  // in its fourth; the table below expects those line numbers.
  WriteFile(TempPath("bad_model.json"), "{ \"rpm\": ");
  WriteFile(TempPath("bad_trace"), "quenvarix-trace 1\nfrequency ten\n");
  WriteFile(TempPath("bad_block"),
            "quenvarix-trace 1\nfrequency 10000000\ncapacity 8\nblock 1000\n");
  WriteFile(TempPath("plain_file"), "not a device");
  // Each row pairs a command line with a text the error must contain, so that the message names
  // the culprit. The path called missing is deliberately never written. The number given to
  // --drive is one more than that of the physical drive, so 99 must be reported as physical drive
  // 98.
  const struct {
    std::string arguments;
    std::string mentions;
  } cases[] = {
      {"--frobnicate", "--frobnicate"},
      {"--drive", "--drive"},
      {"--drive x", "'x'"},
      {"--drive 99", "physical drive 98 (number 99 in --list)"},
      {"--drive 0", "counts from 1"},
      {"--drive 101", "from 1 to 100"},
      {"--simulate 6300", "6300"},
      {"--simulate " + TempPath("bad_model.json"), "bad_model.json"},
      {"--replay " + TempPath("bad_trace"), "line 2"},
      {"--replay " + TempPath("bad_block"), "line 4"},
      {"--replay " + TempPath("missing"), "missing"},
      {"--device " + TempPath("plain_file"), "not a block device"},
      {"--simulate 7200 --drive 1", "only one"},
      {"--version --list", "--version takes no other option"},
      {"--simulate 7200,5400", "with --all"},
      {"--simulate 7200,,5400 --all", "empty name"},
      {"--simulate 7200,7200 --all", "'7200' is named twice"},
      {"--simulate 7200,nothing-here --all", "'nothing-here' is neither"},
      {"--all --simulate 7200 --plot x.svg", "does not use --plot"},
      {"--all --simulate 7200 --record x.trace", "does not use --record"},
      {"--all --drive 2", "does not use --drive"},
      {"--list --all", "--list does not use --all"},
      {"--simulate 7200 --include-non-rotating", "goes with --all"},
      {"--list --ata-pass-through", "--list does not use --ata-pass-through"},
      {"--replay " + TempPath("missing") + " --ata-pass-through",
       "does not use --ata-pass-through"},
      {"--all --simulate 7200 --prometheus -", "--prometheus writes a file"},
  };
  for (const auto& c : cases) {
    const Result r = RunCli(c.arguments);
    EXPECT_EQ(r.status, 2) << c.arguments;
    // rfind with position 0 can match only at the very start, so this checks the prefix without
    // searching the rest of the text.
    EXPECT_EQ(r.err.rfind("quenvarix-cli: ", 0), 0u) << c.arguments << ": " << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << c.arguments;
  }
}

TEST(Cli, SimulatedRunReportsTheSpeedAndTheSameFiguresAsJson) {
  const Result text = RunCli("--simulate 7200");
  ASSERT_EQ(text.status, 0) << text.err;
  // The line breaks on both sides make this match a whole line of the report, so extra text before
  // or after the speed fails it.
  EXPECT_NE(text.out.find("\n回転数(推定)　　　　　：　7200 rpm\n"), std::string::npos);
  EXPECT_EQ(text.out.find('\r'), std::string::npos);

  const Result json = RunCli("--simulate 7200 --json -");
  ASSERT_EQ(json.status, 0);
  // With the JSON result on standard output, the text moves to standard error unchanged. Comparing
  // two separate runs byte for byte also requires the simulation to be repeatable.
  EXPECT_EQ(json.err, text.out);  // the log went to standard error
  // The object is const, so operator[] must be given keys that exist: it cannot add a missing one.
  // Where the presence of a key is itself in question, contains is the call to use.
  const auto result = nlohmann::json::parse(json.out);
  EXPECT_EQ(result["rpm"], 7200);
  EXPECT_EQ(result["speedText"], "7200 rpm");
  EXPECT_EQ(result["grade"], "ok");
  EXPECT_EQ(result["version"], "0.1.5");
  EXPECT_EQ(result["outer"]["rpm"], 7200);
  // One stride is listed for each trial, so the list and the counter have to grow together.
  EXPECT_EQ(result["strides"]["outer"].size(), result["outer"]["trials"]);
  EXPECT_TRUE(result["remarks"].get<std::string>().rfind("外[", 0) == 0);
  EXPECT_EQ(result["period"]["rpm"], 7200.0);
  // The reason is present but null when a period was found; nlohmann compares a JSON null equal to
  // nullptr.
  EXPECT_EQ(result["period"]["reason"], nullptr);
  EXPECT_EQ(result["period"]["outer"]["sectorsPerTrack"], 2279);
  EXPECT_EQ(result["period"]["inner"]["regime"], "in-time");
  // The period is drawn from the report's own probes, so no probe of the outer zone may be left
  // out or added.
  EXPECT_EQ(result["period"]["outer"]["probesTried"], result["outer"]["trials"]);
  EXPECT_TRUE(result["selfReported"].contains("nonRotating"));
  EXPECT_EQ(result["verdict"], "agree");
}

TEST(Cli, QuickRunPrintsItsShortLogTheBlockAndTheSameKeys) {
  const Result r = RunCli("--simulate 10000 --quick --json -");
  ASSERT_EQ(r.status, 0) << r.err;
  // The JSON takes standard output here, which is why the log is looked for in err.
  EXPECT_EQ(r.err.rfind("-↓-途中経過(短縮)", 0), 0u) << r.err;
  // The text stops right after the confidence, so the details that follow in the brackets are free
  // to change.
  EXPECT_NE(r.err.find("回転周期からの回転数　：　10000.0 rpm (信頼度 高い:"), std::string::npos)
      << r.err;
  const auto result = nlohmann::json::parse(r.out);
  EXPECT_EQ(result["quick"], true);
  EXPECT_EQ(result["period"]["rpm"], 10000.0);
  // A quick run makes a fixed 3 probes in the outer zone of this preset, where the whole run is
  // compared with its number of trials.
  EXPECT_EQ(result["period"]["outer"]["probesTried"], 3);
  EXPECT_TRUE(result.contains("selfReported"));
  EXPECT_TRUE(result.contains("verdict"));
}

TEST(Cli, BehindASlowHostPathThePeriodHoldsWhereTheReportFails) {
  // An overhead of 500 us is 0.5 ms, longer than the 0.31 ms in which one stride passes the head.
  // The next sector is then already gone and each such read waits for a further turn, 60 / 7200 s
  // = 8.33 ms. That spoils the report but leaves the turn itself visible in the times.
  WriteFile(TempPath("usb.json"), R"({"preset": "7200", "overheadUs": 500})");
  const Result r = RunCli("--simulate " + TempPath("usb.json") + " --json -");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto result = nlohmann::json::parse(r.out);
  // The report may fail in more than one way, so the test asks just that its grade is not ok,
  // while the period must still be exact.
  EXPECT_NE(result["grade"], "ok");
  EXPECT_EQ(result["period"]["rpm"], 7200.0);
  EXPECT_EQ(result["verdict"], "report-doubtful");
  // One zone's strides alone carry the period, and the block says why the
  // report failed.
  EXPECT_NE(r.err.find("周期の 7200.0 rpm がおそらく正しい値です"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("stride の通過 0.31 ms より長くかかり、毎回1周待っています (内周)"),
            std::string::npos)
      << r.err;
}

TEST(Cli, TheDrivesOwnWordIsJudgedAgainstTheTiming) {
  // A drive sold as 5400 rpm that spins at 5900: the report and the period
  // agree, the claim does not.
  WriteFile(TempPath("claims.json"),
            R"({"preset": "5900", "rotationReport": {"vpdPage": 5400, "ataIdentify": 5400}})");
  // The leading blank belongs to the option, because the string is appended directly to the path
  // of the model.
  for (const std::string quick : {"", " --quick"}) {
    // Adds the current option to the message of a failure inside the loop, which would otherwise
    // not tell which of the two passes it came from.
    SCOPED_TRACE(quick);
    const Result r = RunCli("--simulate " + TempPath("claims.json") + quick + " --json -");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto result = nlohmann::json::parse(r.out);
    EXPECT_EQ(result["verdict"], "self-report-differs");
    EXPECT_EQ(result["selfReported"]["againstPeriod"], "differs");
    EXPECT_EQ(result["period"]["confidence"], "high");
    // The deviation is taken relative to the period: (5400 - 5900) / 5900 = -0.0847, printed as
    // -8.5 %.
    EXPECT_NE(r.err.find("ドライブの自己申告 5400 rpm は周期の 5900.0 rpm と -8.5 % ずれています。"
                         "申告と実際の回転数が違います"),
              std::string::npos)
        << r.err;
  }
  // A bridge that calls a spinning disk a medium that does not rotate does
  // not outweigh a clean period from both zones.
  WriteFile(TempPath("bridge.json"), R"({"preset": "7200", "rotationReport": {"vpdPage": 1}})");
  // A vpdPage of 1 stands for a medium that does not rotate, not for a speed of 1 rpm. The verdict
  // is the same as for a wrong speed; the sentence in the log is what tells the two cases apart.
  const Result r = RunCli("--simulate " + TempPath("bridge.json") + " --json -");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out)["verdict"], "self-report-differs");
  EXPECT_NE(r.err.find("ドライブは回転しない媒体と申告していますが、読み出し時間には 7200.0 rpm "
                       "の回転周期がはっきり見えます"),
            std::string::npos)
      << r.err;
}

// A 4Kn disk whose first command after a reset ends in UNIT ATTENTION: the
// capacity is asked again, and both runs read 4096-byte blocks as on the
// same disk without the reset.
TEST(Cli, A4KnDiskJustResetRunsAsIfItWasNot) {
  // The model must agree with the preset 7200_8tb in all that gets printed, or the comparisons
  // below fail for a reason that has nothing to do with the reset.
  const std::string model =
      std::string(QV_SIM_MODELS_DIR) + "/4kn-after-reset.json";
  for (const std::string quick : {"", " --quick"}) {
    SCOPED_TRACE(quick);
    const Result reset = RunCli("--simulate " + model + quick);
    const Result plain = RunCli("--simulate 7200_8tb" + quick);
    ASSERT_EQ(reset.status, 0) << reset.err;
    // The first command does fail, but its error must not reach the report once the second attempt
    // has succeeded.
    EXPECT_EQ(reset.out.find("DeviceIoControl"), std::string::npos);
    EXPECT_EQ(reset.out, plain.out);
    // The log is compared as well as the report, so a difference in a single probe shows even when
    // the final figures agree.
    EXPECT_EQ(reset.err, plain.err);
  }
}

TEST(Cli, ReplayOfARecordedRunPrintsTheSameReport) {
  const std::string trace = TempPath("run.trace");
  const Result recorded = RunCli("--simulate 5400 --record " + trace);
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  const Result replayed = RunCli("--replay " + trace);
  ASSERT_EQ(replayed.status, 0) << replayed.err;
  // The report is computed afresh from the recorded times, so equal text means that the trace
  // holds all that the report depends on.
  EXPECT_EQ(replayed.out, recorded.out);

  // A trace whose reads lie elsewhere stops the replay with both offsets.
  std::string moved = ReadFile(trace);
  // Puts a digit 1 in front of the first read's offset, so that 512, for example, would become
  // 1512. The line count and the other reads stay as they were, which makes read 1 the place where
  // the replay must stop.
  const std::size_t read = moved.find("\nread ");
  moved.replace(read, 6, "\nread 1");
  WriteFile(trace, moved);
  const Result diverged = RunCli("--replay " + trace);
  EXPECT_EQ(diverged.status, 2);
  EXPECT_NE(diverged.err.find("read 1 is at offset"), std::string::npos) << diverged.err;

  // Beyond 2 TiB and with 4096-byte blocks the trace keeps both.
  const std::string largeTrace = TempPath("large.trace");
  const Result large = RunCli("--simulate 7200_8tb --record " + largeTrace);
  ASSERT_EQ(large.status, 0) << large.err;
  // In 512-byte sectors 15625249920 comes to about 8.0 TB and is above 4294967296, so a 32-bit
  // sector count would not hold it. The capacity stays in these sectors although the block size is
  // 4096.
  EXPECT_NE(ReadFile(largeTrace).find("\ncapacity 15625249920\nblock 4096\n"),
            std::string::npos);
  const Result largeReplayed = RunCli("--replay " + largeTrace);
  ASSERT_EQ(largeReplayed.status, 0) << largeReplayed.err;
  EXPECT_EQ(largeReplayed.out, large.out);
}

// Where the report's probes give no period, the probes added after the
// report are in the trace and come back in its replay; a trace of the older
// version, which ends with the report, replays without them.
TEST(Cli, ReplayRepeatsTheProbesAddedAfterTheReportAndAnOlderTraceDoesWithout) {
  const std::string model = TempPath("cached.json");
  WriteFile(model, R"({"preset": "5400", "overheadUs": 1000, "readAheadSectors": 64,
                       "readAheadPolicy": "abort", "cacheHitUs": 15})");
  const std::string trace = TempPath("run.trace");
  const Result recorded = RunCli("--simulate " + model + " --record " + trace);
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  // Marks where the check block begins in the output. The text before it is the report proper,
  // which the replay of the shortened trace is compared with further down.
  const std::size_t block = recorded.out.find("====== 検算");
  ASSERT_NE(block, std::string::npos);
  EXPECT_NE(recorded.out.find("追加の測定", block), std::string::npos) << recorded.out;
  const Result replayed = RunCli("--replay " + trace);
  ASSERT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_EQ(replayed.out, recorded.out);

  // Named older, the same trace holds reads its run never makes.
  std::string older = ReadFile(trace);
  // The digit at index 16 follows the 16 characters of the name and the blank, so this check must
  // hold before the next line overwrites it.
  ASSERT_EQ(older.rfind("quenvarix-trace 3\n", 0), 0u);
  older[16] = '2';
  WriteFile(trace, older);
  // The run for the older version asks for no added probes, so recorded reads are left over. That
  // counts as an error, status 2, and the message gives the first line that was not used.
  const Result unused = RunCli("--replay " + trace);
  EXPECT_EQ(unused.status, 2);
  const std::string stopped = "stopped before line ";
  const std::size_t at = unused.err.find(stopped);
  ASSERT_NE(at, std::string::npos) << unused.err;
  // stoi stops at the first character that is not a digit, so the rest of the message does no
  // harm.
  const int line = std::stoi(unused.err.substr(at + stopped.size()));

  // Without them it is a trace as the older version wrote it.
  std::size_t end = 0;
  for (int i = 1; i < line; ++i) end = older.find('\n', end) + 1;
  WriteFile(trace, older.substr(0, end));
  const Result old = RunCli("--replay " + trace);
  ASSERT_EQ(old.status, 0) << old.err;
  // The comparison ends where the check block starts, because without the added probes the block
  // itself has to differ.
  EXPECT_EQ(old.out.substr(0, block), recorded.out.substr(0, block));
  EXPECT_EQ(old.out.find("追加の測定"), std::string::npos) << old.out;
  EXPECT_NE(old.out.find("回転周期からの回転数　：　求まらず", block), std::string::npos)
      << old.out;

  // The JSON result says where the period came from.
  const Result json = RunCli("--simulate " + model + " --json -");
  ASSERT_EQ(json.status, 0) << json.err;
  // at throws when a key is missing, so a change in the layout of the result ends the test with an
  // exception that names the key.
  const nlohmann::json period = nlohmann::json::parse(json.out).at("period");
  EXPECT_EQ(period.at("source"), "added-probes");
  EXPECT_GE(period.at("addedProbes").at("probes").get<int>(), 4);
  // The time spent on the added probes is limited, and this holds the drive time reported for them
  // to 10 seconds at most.
  EXPECT_LE(period.at("addedProbes").at("driveSeconds").get<double>(), 10);
}

TEST(Cli, PictureOfAReplayIsThePictureOfItsLiveRun) {
  // A whole run and a quick run, whose picture says that it is one.
  for (const std::string quick : {"", "--quick "}) {
    // The same scratch names serve both passes, so the second run overwrites the trace and the
    // pictures of the first.
    SCOPED_TRACE(quick);
    const std::string trace = TempPath("run.trace");
    const std::string live = TempPath("live.svg");
    const std::string replayed = TempPath("replayed.svg");
    ASSERT_EQ(RunCli(quick + "--simulate 5400 --record " + trace + " --plot " + live)
                  .status,
              0);
    ASSERT_EQ(RunCli(quick + "--replay " + trace + " --plot " + replayed).status, 0);
    const std::string picture = ReadFile(live);
    EXPECT_EQ(picture.rfind("<?xml", 0), 0u);
    EXPECT_NE(picture.find("id=\"rhythm-outer\""), std::string::npos);
    // Compares two truth values: the label must be there in the quick run and must be absent from
    // the whole one.
    EXPECT_EQ(picture.find("短縮実行: 回転周期のみ") != std::string::npos,
              !quick.empty());
    // Byte for byte, so the picture may not contain anything that differs between a live run and
    // its replay, such as the path of the trace.
    EXPECT_EQ(ReadFile(replayed), picture);
  }

  // A picture that cannot be written is refused before anything is measured.
  const Result unwritable =
      RunCli("--simulate 5400 --plot " + TempPath("no-such-folder/x.svg"));
  // The folder in this path is never created, so the file cannot be opened. Status 2 puts it with
  // the bad input, and the empty output shows that no report was begun.
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_NE(unwritable.err.find("--plot"), std::string::npos) << unwritable.err;
  EXPECT_EQ(unwritable.out, "");
}

TEST(Cli, FailedRunEndsWithStatusOne) {
  // A device whose reads take no time at all gives no transfer rate.
  WriteFile(TempPath("instant.json"),
            R"({"name": "instant", "rpm": 0, "sectors": 1000000,
                "latencyUs": 0, "overheadUs": 0, "overheadJitterUs": 0})");
  const Result r = RunCli("--simulate " + TempPath("instant.json"));
  // Status 1 is for a run that took place and failed, as against 2 for input that was refused. The
  // report is still printed, with the failed figure marked in its line.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("外周sustained速度(低精度) ： 失敗\n"), std::string::npos) << r.out;
}

// A disk that takes 10 s for every read (the model file that comes with the
// simulated drive) ends as a failed run after a few reads, with the reason.
TEST(Cli, ADriveTooSlowToMeasureEndsSoonAsAFailedRunAndSaysWhy) {
  const std::string model = std::string(QV_SIM_MODELS_DIR) + "/retrying-disk.json";
  for (const char* quick : {"", " --quick"}) {
    const std::string trace = TempPath("slow.trace");
    const Result r = RunCli("--simulate " + model + quick + " --json - --record " + trace);
    EXPECT_EQ(r.status, 1) << quick << r.err;
    EXPECT_NE(r.err.find("読み取りが遅すぎて測定できません："), std::string::npos) << r.err;
    // value returns the given default when the key is absent, so a result without speedText
    // passes, while one that carries a speed fails.
    EXPECT_EQ(nlohmann::json::parse(r.out).value("speedText", "失敗"), "失敗");
    const std::string recorded = ReadFile(trace);
    int reads = 0;
    // Counts the lines that begin with the word read. Starting the next search at at + 1 moves
    // past the match just found.
    for (std::size_t at = recorded.find("\nread "); at != std::string::npos;
         at = recorded.find("\nread ", at + 1)) {
      ++reads;
    }
    // Without this lower bound an empty or missing trace would meet the limit below with a count
    // of 0.
    EXPECT_GT(reads, 0);
    // At 10 s a read, 16 reads are already 160 s on a real drive of this kind, hence the low
    // limit.
    EXPECT_LE(reads, 16) << quick;
  }
}

// Every drive in turn: a drive that reports no rotation is skipped, one that
// fails leaves the next to run, and the status tells that not all were
// measured.
TEST(Cli, AllMeasuresEveryDriveAndSaysWhetherAllWereMeasured) {
  // The drive has 8 sectors, too few to measure. Its rotation reports are null so that it makes no
  // claim of being non-rotating: it must be tried and fail, where the plain ssd is skipped
  // beforehand.
  const std::string tiny = TempPath("tiny.json");
  const std::string metrics = TempPath("all.prom");
  WriteFile(tiny, R"({"preset": "ssd", "name": "tiny", "sectors": 8,
                      "rotationReport": {"vpdPage": null, "ataIdentify": null,
                                         "seekPenalty": null}})");
  const Result r = RunCli("--all --quick --simulate 7200,ssd," + tiny +
                          ",5400 --json - --prometheus " + metrics);
  // One failed drive is enough for status 1, although the drives on either side of it were
  // measured. The results must still hold an entry for each of the four, in the order of the
  // command line.
  EXPECT_EQ(r.status, 1) << r.err;
  const auto results = nlohmann::json::parse(r.out);
  ASSERT_EQ(results.size(), 4u);
  const struct {
    std::string device;
    bool measured;
  } drives[] = {{"simulated:7200", true},
                {"simulated:ssd", false},
                {"simulated:" + tiny, false},
                {"simulated:5400", true}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(results[i]["number"], i + 1);
    EXPECT_EQ(results[i]["device"], drives[i].device);
    // A verdict is given for measured drives alone, so its presence tells them from both the
    // skipped and the failed one.
    EXPECT_EQ(results[i].contains("verdict"), drives[i].measured) << results[i];
  }
  EXPECT_EQ(results[0]["period"]["rpm"], 7200.0);
  EXPECT_EQ(results[1]["skipped"], "non-rotating");
  EXPECT_EQ(results[3]["period"]["rpm"], 5400.0);
  EXPECT_NE(r.err.find("quenvarix-cli: drive 2 (simulated:ssd) skipped"),
            std::string::npos) << r.err;
  // The log of each run follows a heading that names its drive.
  EXPECT_NE(r.err.find("===== " " 4 (simulated:5400) : "), std::string::npos);

  const std::string text = ReadFile(metrics);
  // The four series cover a measured speed, a failed run, a skipped drive and the count of drives
  // not measured. The explicit std::string is needed because the elements of the list must all
  // have one type, and the one built with + is a string already.
  for (const std::string& series : {
           std::string("quenvarix_period_rpm{device=\"simulated:7200\",model=\"QVSIM "
                       "DT7200-500G\",serial=\"SIM72D0004\"} 7200.0\n"),
           "quenvarix_run_success{device=\"simulated:" + tiny +
               "\",model=\"QVSIM SSD-256G\",serial=\"SIMSSF0006\"} 0\n",
           std::string("quenvarix_rotating{device=\"simulated:ssd\",model=\"QVSIM "
                       "SSD-256G\",serial=\"SIMSSF0006\"} 0\n"),
           std::string("quenvarix_drives{state=\"not-measured\"} 1\n")}) {
    EXPECT_NE(text.find(series), std::string::npos) << series << "\n" << text;
  }

  // Measuring the non-rotating drive as well, and a whole run of each.
  const Result both = RunCli("--all --simulate 7200,ssd --include-non-rotating --json -");
  // With the ssd measured too, nothing is left out and the status is 0. Its verdict is still
  // non-rotating, but it now comes from a run, so the skipped key has to be gone.
  EXPECT_EQ(both.status, 0) << both.err;
  const auto whole = nlohmann::json::parse(both.out);
  ASSERT_EQ(whole.size(), 2u);
  EXPECT_EQ(whole[0]["rpm"], 7200);
  EXPECT_EQ(whole[1]["verdict"], "non-rotating");
  EXPECT_FALSE(whole[1].contains("skipped"));
  std::remove(tiny.c_str());
  std::remove(metrics.c_str());
}

TEST(Cli, AWholeRunWritesItsMetricsToo) {
  const std::string metrics = TempPath("one.prom");
  ASSERT_EQ(RunCli("--simulate 7200 --prometheus " + metrics).status, 0);
  const std::string text = ReadFile(metrics);
  // The leading line break pins the name to the start of a line, where a sample stands, so that a
  // mention of it within a comment line does not count.
  EXPECT_NE(text.find("\nquenvarix_report_rpm{device=\"simulated:7200\",model=\"QVSIM "
                      "DT7200-500G\",serial=\"SIM72D0004\"} 7200\n"),
            std::string::npos) << text;
  EXPECT_NE(text.find("verdict=\"agree\"} 1\n"), std::string::npos);
  std::remove(metrics.c_str());
}

TEST(Cli, PrintsItsVersion) {
  const Result r = RunCli("--version");
  EXPECT_EQ(r.status, 0) << r.err;
  // The version number is written out here and in the JSON test above, so both need the new one
  // when it changes.
  EXPECT_EQ(r.out, "quenvarix-cli 0.1.5\n");
}

TEST(Cli, ListsPresetsAndTheSimulatedDrive) {
  const Result presets = RunCli("--presets");
  ASSERT_EQ(presets.status, 0);
  // The name comes first and the speed second, which is why 7200 appears twice; a preset that does
  // not rotate shows 0.
  EXPECT_NE(presets.out.find("7200 7200 "), std::string::npos);
  EXPECT_NE(presets.out.find("\nssd 0 "), std::string::npos);

  // A USB disk whose serial comes hex-encoded and pair-exchanged.
  WriteFile(TempPath("usb.json"),
            R"({"name": "usb", "rpm": 0, "sectors": 1000000, "latencyUs": 100,
                "identity": {"vendor": "ACME    ", "product": "FD-2000",
                             "serial": "2020585a4b39373431345051", "busType": 7}})");
  const Result list = RunCli("--list --simulate " + TempPath("usb.json"));
  ASSERT_EQ(list.status, 0) << list.err;
  // The vendor keeps its padding to 8 characters and the product follows directly, so the four
  // blanks between them are those of the vendor field itself.
  EXPECT_EQ(list.out, " 1 : [USB] ACME    FD-2000 ZX9K4741QP\n");
}

}  // namespace

namespace {

TEST(Cli, ProfileRefusesBadOptionsAndRepeatsFromItsTrace) {
  // The cases are points without --profile, too few points, a reversed range, a range without a
  // colon, an end beyond the drive, a mix with --quick, and --csv without --profile.
  for (const std::string bad :
       {"--simulate 7200 --points 3", "--simulate 7200 --profile --points 1",
        "--simulate 7200 --profile --range 60%:10%", "--simulate 7200 --profile --range 5",
        "--simulate 7200 --profile --range 0:999999999999999",
        "--simulate 7200 --profile --quick", "--simulate 7200 --csv x.csv"}) {
    const Result r = RunCli(bad);
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(r.err.rfind("quenvarix-cli: ", 0), 0u) << bad;
    // When the first line break is also the last character, the message is exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << bad;
  }
  const std::string trace = TempPath("trace");
  const std::string live = TempPath("live.json");
  const std::string csv = TempPath("curve.csv");
  const std::string replayed = TempPath("replayed.json");
  // The string ends in --json and a blank so that each run can append its own file name.
  const std::string args = " --profile --points 6 --range 0:40% --json ";
  const Result first =
      RunCli("--simulate 5400 --record " + trace + args + live + " --csv " + csv);
  ASSERT_EQ(first.status, 0) << first.err;
  // Progress goes to standard error as whole lines into a file.
  EXPECT_NE(first.err.find("進捗 100%"), std::string::npos);
  // Carriage returns would be used to redraw a line on a terminal; in a file they would run the
  // progress steps together.
  EXPECT_EQ(first.err.find('\r'), std::string::npos);
  // The replay needs the same points and range as the recorded run, since these decide which reads
  // are made and the trace answers just the reads it holds.
  ASSERT_EQ(RunCli("--replay " + trace + args + replayed).status, 0);
  const auto result = nlohmann::json::parse(ReadFile(live));
  EXPECT_EQ(result["curve"].size(), 6u);
  EXPECT_FALSE(result["zones"].empty());
  // Equal files mean that the result carries no trace of whether it came from the drive or from a
  // replay.
  EXPECT_EQ(ReadFile(live), ReadFile(replayed));
  const std::string curve = ReadFile(csv);
  EXPECT_EQ(curve.rfind(
                "offset_bytes,percent,mb_per_s,sectors_per_track,rpm,head_sectors_per_track\n", 0),
            0u);
  // One heading and 6 points make 7 lines, the last of them closed by a line break too.
  EXPECT_EQ(std::count(curve.begin(), curve.end(), '\n'), 7);
  for (const std::string& f : {trace, live, csv, replayed}) std::remove(f.c_str());
}

}  // namespace
