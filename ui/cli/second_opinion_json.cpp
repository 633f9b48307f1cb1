/*
 * Turns the estimate's structures into JSON objects, from the zones and added probes up to the
 * whole result of a quick run. A value that was not found becomes null and its key stays, so a
 * reader can rely on the keys within an object. AddSecondOpinion() writes into an object that the
 * caller has begun, which lets other results share the same keys.
 */
#include "ui/cli/second_opinion_json.h"

#include "ui/cli/json_result.h"

namespace qv::cli {

namespace {

using nlohmann::json;

// A JSON string cannot be built from a null pointer, so a missing name has to be caught here.
json TextOrNull(const char* text) { return text == nullptr ? json(nullptr) : json(text); }

json ZonePeriodJson(const ZonePeriod& zone) {
  // A rate of 0 or less means no period was found, and the track size and spread then become null
  // with it. The probe counts are still written, to show what was tried.
  const bool found = zone.rpm > 0;
  return {{"rpm", found ? json(zone.rpm) : json(nullptr)},
          {"sectorsPerTrack", found ? json(zone.sectorsPerTrack) : json(nullptr)},
          {"probesUsed", zone.probesUsed},
          {"probesTried", zone.probesTried},
          {"spread", found ? json(zone.spreadPercent) : json(nullptr)},
          {"regime", TextOrNull(TextOf(zone.regime).name)},
          {"strides", zone.strides},
          {"checkedAcrossStrides", zone.tracksChecked},
          {"turnsConsistent", zone.turnsChecked},
          {"stall", zone.stall},
          {"passageMs", zone.passageMs > 0 ? json(zone.passageMs) : json(nullptr)}};
}

// The probes added after the report, null where none were.
json AddedProbesJson(const AddedProbes& a) {
  // Zero probes with `failed` set still gives an object, so a failed attempt can be told from none
  // at all.
  if (a.probes == 0 && !a.failed) return nullptr;
  const RunPeriod& p = a.period;
  return {{"probes", a.probes},
          {"failed", a.failed},
          {"driveSeconds", a.driveSeconds},
          {"rpm", p.rpm > 0 ? json(p.rpm) : json(nullptr)},
          {"reason", TextOrNull(TextOf(p.reason).name)},
          {"confidence", TextOrNull(TextOf(p.confidence).name)}};
}

}  // namespace

json SelfReportedJson(const ReportedRotation& r, SelfReportCheck check) {
  using Kind = ReportedRotation::Kind;
  // A null rpm has three cases: no answer has a null source, a drive that does not rotate has
  // nonRotating true, and a rate that was not reported has a source with nonRotating false.
  return {{"rpm", r.kind == Kind::kRate ? json(r.rpm) : json(nullptr)},
          {"nonRotating", r.kind == Kind::kNonRotating},
          {"source", r.kind == Kind::kNoAnswer ? json(nullptr) : json(r.source)},
          {"againstPeriod", TextOrNull(SelfReportCheckName(check))}};
}

// `result` must be an object or null, since other JSON types throw on access by key; keys already
// present are replaced.
void AddSecondOpinion(const SecondOpinion& o, json& result) {
  const RunPeriod& p = o.period;
  result["period"] = {{"rpm", p.rpm > 0 ? json(p.rpm) : json(nullptr)},
                      {"reason", TextOrNull(TextOf(p.reason).name)},
                      {"confidence", TextOrNull(TextOf(p.confidence).name)},
                      {"checksPassed", p.checksPassed},
                      {"checksMade", p.checksMade},
                      {"zonesDiffer", p.zonesDiffer},
                      {"outer", ZonePeriodJson(p.outer)},
                      {"inner", ZonePeriodJson(p.inner)},
                      {"source", o.added.used ? "added-probes" : "own-probes"},
                      {"addedProbes", AddedProbesJson(o.added)}};
  result["selfReported"] = SelfReportedJson(o.reported, o.selfCheck);
  result["verdict"] = VerdictName(o.verdict);
}

std::string QuickResultJson(const QuickRecord& record, const char* version,
                            const std::string& devicePath) {
  json result = QuickResultObject(record, version);
  if (!devicePath.empty()) result["device"] = devicePath;
  return JsonText(result);
}

json QuickResultObject(const QuickRecord& record, const char* version) {
  json result = {{"version", version},
                 {"drive", record.drive},
                 {"description", record.description},
                 {"quick", true}};
  // An unfinished run has no period, selfReported or verdict key at all, rather than nulls.
  if (record.done) AddSecondOpinion(record.second, result);
  return result;
}

}  // namespace qv::cli
