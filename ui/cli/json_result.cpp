/*
 * Builds the JSON result of a run from its record and serialises it. ResultObject makes the
 * object, with the zone, access time and second opinion parts only for a reported run and the
 * strides for any run; ResultJson adds the device path and hands it to JsonText. Small helpers
 * turn the probes' negative markers into null, so that a script does not take -1 for a reading.
 */
#include "ui/cli/json_result.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "ui/cli/second_opinion_json.h"

namespace qv::cli {

namespace {

using nlohmann::json;

// A probe output, with the probe's -1 for "not measured" as null.
json Measured(double value) { return value < 0 ? json(nullptr) : json(value); }

// The access-time probe's -1 seconds for "failed" as null.
json Milliseconds(double seconds) {
  // 0.0125 seconds becomes 12.5; the sign is tested before scaling, so a failure never shows up as
  // -1000.
  return seconds < 0 ? json(nullptr) : json(seconds * 1000);
}

// Decimal megabytes: 150000000 bytes per second gives 150. Negative rates become null.
json MegabytesPerSecond(double bytesPerSecond) {
  return bytesPerSecond < 0 ? json(nullptr) : json(bytesPerSecond * 0.000001);
}

// The speed is passed in because it is kept beside the zone summary in the measurements, not
// inside it.
json ZoneJson(const ZoneSummary& zone, int rpm) {
  return {{"rpm", rpm},
          {"typicalBurst", zone.typicalBurst},
          {"extremeBurst", zone.extremeBurst},
          {"typicalSustained", zone.typicalSustained},
          {"extremeSustained", zone.extremeSustained},
          {"typicalRatio", zone.typicalRatio},
          {"extremeRatio", zone.extremeRatio},
          {"trials", zone.trials},
          {"successes", zone.successes},
          {"meanAcc", zone.meanAcc},
          {"rpmVariation", zone.rpmVariation}};
}

json StridesJson(const ZoneStrides& strides) {
  json list = json::array();
  // Only the first `count` entries are read. A stride whose probes failed keeps its place in the
  // list, with null for its figures.
  for (int i = 0; i < strides.count; ++i) {
    const StrideResult& s = strides.stride[i];
    list.push_back({{"step", s.step},
                    {"rpm", Measured(s.rpm)},
                    {"acc", Measured(s.acc)},
                    {"burstMBps", MegabytesPerSecond(s.avgBurst)},
                    {"sustainedMBps", MegabytesPerSecond(s.avgSustained)},
                    {"maxBurstMBps", MegabytesPerSecond(s.maxBurst)},
                    {"maxSustainedMBps", MegabytesPerSecond(s.maxSustained)}});
  }
  return list;
}

const char* Grade(const RunRecord& record, int rpm) {
  // A reported run still grades as failed when the combined speed is 0, that is when both zones
  // failed.
  if (!record.reported || rpm == 0) return "failed";
  const char* label = record.facts.verdict.label;
  if (*label == '\0') return "ok";
  // An empty label has already returned "ok". This one text, compared byte for byte, means
  // "no-good" and any other label "doubtful", so a change to the verdict's wording changes the
  // grade.
  return std::strcmp(label, "だめっぽい") == 0 ? "no-good" : "doubtful";
}

}  // namespace

int CombinedRpm(int outerSpeed, int innerSpeed) {
  return ReportSpeed(outerSpeed, innerSpeed);
}

std::string ResultJson(const RunRecord& record, const char* version,
                       const std::string& devicePath) {
  json result = ResultObject(record, version);
  // The key is left out when there is no path, so scripts must not count on it.
  if (!devicePath.empty()) result["device"] = devicePath;
  return JsonText(result);
}

std::string JsonText(const nlohmann::json& result) {
  // Descriptions come from devices: never let a stray byte stop the output.
  return result.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

json ResultObject(const RunRecord& record, const char* version) {
  const RunMeasurements& m = record.measurements;
  // Speeds of an unreported run are not used; 0 stands in and Grade gives "failed" for it.
  const int rpm = record.reported ? CombinedRpm(m.outerSpeed, m.innerSpeed) : 0;
  json result = {
      {"version", version},
      {"drive", m.drive},
      {"description", m.description},
      {"rpm", rpm},
      {"speedText", record.reported ? record.facts.verdict.text : "失敗"},
      {"grade", Grade(record, rpm)},
  };
  if (record.reported) {
    result["outer"] = ZoneJson(m.outer, m.outerSpeed);
    result["inner"] = ZoneJson(m.inner, m.innerSpeed);
    result["accessTimeMs"] = {{"whole", Milliseconds(m.accessWhole)},
                              {"first10", Milliseconds(m.accessFirstTenth)}};
    result["sustainedMBps"] = {{"outer", m.outerRate}, {"inner", m.innerRate}};
    result["clockCheck"] = record.clockText;
    result["correction"] = m.clocks.correction;
    result["remarks"] = record.facts.remarks;
    AddSecondOpinion(record.second, result);
  }
  // Written for failed runs too, so that the strides that were measured can still be looked at.
  result["strides"] = {{"outer", StridesJson(record.outerStrides)},
                       {"inner", StridesJson(record.innerStrides)}};
  return result;
}

}  // namespace qv::cli
