/*
 * Turns JSON text into a drive model: an optional preset supplies the starting values, the fields
 * present overwrite them, and the result must pass CheckDriveModel. Each JSON object gets a reader
 * of its own, but the readers of one document share one error string, so after the first problem
 * the remaining lookups find nothing. Order matters while reading: the preset replaces the whole
 * model, and the rotation report builds on the speed read before it. The caller's model is
 * assigned only when everything succeeded.
 */
#include "platform/sim/model_file.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/file_system.h"
#include "platform/sim/drive_presets.h"

namespace qv::sim {

namespace {

using Json = nlohmann::json;

// Reads the fields of one JSON object into values that already hold their
// defaults; an absent field leaves its value alone. The first problem is
// kept in *error and makes every later call fail at once.
class FieldReader {
 public:
  // Keeps a reference to the object and a pointer to the error string, so both must outlive the
  // reader. The string has to be empty at the start, since text in it counts as a failure.
  FieldReader(const Json& object, std::string where, std::string* error)
      : object_(object), where_(std::move(where)), error_(error) {}

  bool ok() const { return error_->empty(); }

  // Without this check a misspelt optional field would be ignored and the default used in silence.
  // Names must match exactly, including case.
  void OnlyKnown(std::initializer_list<const char*> keys) {
    if (!ok()) return;
    for (const auto& item : object_.items()) {
      bool known = false;
      for (const char* key : keys) known = known || item.key() == key;
      if (!known) Problem(item.key(), "is not a known field");
    }
  }

  // Null means that the field is absent or that a problem came earlier; callers skip the field
  // either way. A JSON null counts as present and comes back as a pointer to a null value, which
  // the typed readers refuse.
  const Json* Find(const char* key) {
    if (!ok()) return nullptr;
    const auto found = object_.find(key);
    return found == object_.end() ? nullptr : &*found;
  }

  void Number(const char* key, double* out) {
    const Json* value = Find(key);
    if (value == nullptr) return;
    if (!value->is_number()) return Problem(key, "must be a number");
    *out = value->get<double>();
  }

  // The JSON library keeps parsed whole numbers without a minus sign as unsigned and negative ones
  // as signed, hence two branches. Both compare in 64 bits before narrowing, so nothing wraps: for
  // a 16-bit unsigned target 65535 is stored, while 65536 and -1 are reported and leave *out
  // alone. 7200.0 is a floating-point number to the library and is refused too.
  template <typename T>
  void Integer(const char* key, T* out) {
    const Json* value = Find(key);
    if (value == nullptr) return;
    if (value->is_number_unsigned()) {
      const auto v = value->get<std::uint64_t>();
      if (v <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        *out = static_cast<T>(v);
        return;
      }
    } else if (value->is_number_integer()) {
      const auto v = value->get<std::int64_t>();
      if (v >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
          (v < 0 || static_cast<std::uint64_t>(v) <=
                        static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
        *out = static_cast<T>(v);
        return;
      }
    }
    Problem(key, "must be a whole number in range");
  }

  // Reads into a temporary so that *out changes only on success. An absent field keeps the
  // preset's value; a JSON null is an error, not a way to clear it.
  template <typename T>
  void OptionalInteger(const char* key, std::optional<T>* out) {
    if (Find(key) == nullptr) return;
    T value{};
    Integer(key, &value);
    if (ok()) *out = value;
  }

  void Text(const char* key, std::string* out) {
    const Json* value = Find(key);
    if (value == nullptr) return;
    if (!value->is_string()) return Problem(key, "must be a text");
    *out = value->get<std::string>();
  }

  // The object or array at `key`, or null when absent or of the wrong kind.
  const Json* Object(const char* key) { return Kind(key, true); }
  const Json* Array(const char* key) { return Kind(key, false); }

  // A reader for the object at `value`, named `key`, that shares this
  // reader's error.
  FieldReader Nested(const Json& value, const std::string& key) const {
    // The prefix grows with each level: with the prefix "zones[1]." a missing sectorsPerTrack is
    // reported as 'zones[1].sectorsPerTrack'.
    return FieldReader(value, where_ + key + ".", error_);
  }

  void Require(const char* key) {
    if (ok() && object_.find(key) == object_.end()) Problem(key, "is missing");
  }

  // Keeps only the first message. Storing it turns ok() false for every reader that shares the
  // string, which is how a problem in a nested object stops the outer one.
  void Problem(const std::string& key, const char* what) {
    if (ok()) *error_ = "'" + where_ + key + "' " + what;
  }

 private:
  const Json* Kind(const char* key, bool object) {
    const Json* value = Find(key);
    if (value == nullptr) return nullptr;
    if (object ? value->is_object() : value->is_array()) return value;
    Problem(key, object ? "must be an object" : "must be an array");
    return nullptr;
  }

  const Json& object_;
  std::string where_;
  std::string* error_;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hexadecimal byte pairs; spaces between bytes are allowed.
bool ParseHexBytes(const std::string& text, std::vector<std::uint8_t>* bytes) {
  bytes->clear();
  for (std::size_t i = 0; i < text.size();) {
    // Spaces are skipped only where a pair may begin: "0A 1b" gives 10 and 27, while "0 A" fails
    // because the space stands as a second digit.
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    // A single digit left at the end is an error; the test also keeps text[i + 1] in range.
    if (i + 1 >= text.size()) return false;
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes->push_back(static_cast<std::uint8_t>(high << 4 | low));
    i += 2;
  }
  return true;
}

// A zones array replaces the preset's whole list and is not merged with it by position, so each
// entry must give cylinders and sectorsPerTrack itself, and skews left out are absent even if the
// preset had them.
void ReadZones(FieldReader& fields, DriveModel* model) {
  const Json* zones = fields.Array("zones");
  if (zones == nullptr) return;
  model->zones.clear();
  for (std::size_t i = 0; i < zones->size() && fields.ok(); ++i) {
    const std::string key = "zones[" + std::to_string(i) + "]";
    if (!(*zones)[i].is_object()) return fields.Problem(key, "must be an object");
    FieldReader zone = fields.Nested((*zones)[i], key);
    zone.OnlyKnown({"cylinders", "sectorsPerTrack", "trackSkew", "cylinderSkew",
                    "headSectorsPerTrack"});
    zone.Require("cylinders");
    zone.Require("sectorsPerTrack");
    Zone z;
    zone.Integer("cylinders", &z.cylinders);
    zone.Integer("sectorsPerTrack", &z.sectorsPerTrack);
    zone.OptionalInteger("trackSkew", &z.trackSkew);
    zone.OptionalInteger("cylinderSkew", &z.cylinderSkew);
    if (const Json* lengths = zone.Array("headSectorsPerTrack")) {
      for (const Json& length : *lengths) {
        // Checked by hand because Integer looks values up by key and array elements have none. The
        // number of entries is not compared with the head count here.
        if (!length.is_number_integer() || length.get<std::int64_t>() < 1 ||
            length.get<std::int64_t>() > std::numeric_limits<int>::max()) {
          return zone.Problem("headSectorsPerTrack", "must hold whole numbers");
        }
        z.headSectorsPerTrack.push_back(length.get<int>());
      }
    }
    model->zones.push_back(z);
  }
}

// Unlike the zones, the seek curve is merged: giving only kneeMs changes that one value and keeps
// the preset's others.
void ReadSeek(FieldReader& fields, DriveModel* model) {
  const Json* seek = fields.Object("seek");
  if (seek == nullptr) return;
  FieldReader s = fields.Nested(*seek, "seek");
  s.OnlyKnown({"trackToTrackMs", "kneeCylinders", "kneeMs", "fullStrokeMs"});
  s.Number("trackToTrackMs", &model->seek.trackToTrackMs);
  s.Integer("kneeCylinders", &model->seek.kneeCylinders);
  s.Number("kneeMs", &model->seek.kneeMs);
  s.Number("fullStrokeMs", &model->seek.fullStrokeMs);
}

void ReadIdentity(FieldReader& fields, DriveModel* model) {
  const Json* identity = fields.Object("identity");
  if (identity == nullptr) return;
  FieldReader id = fields.Nested(*identity, "identity");
  id.OnlyKnown({"vendor", "product", "revision", "serial", "busType"});
  id.Text("vendor", &model->identity.vendor);
  id.Text("product", &model->identity.product);
  id.Text("revision", &model->identity.revision);
  id.Text("serial", &model->identity.serial);
  id.Integer("busType", &model->identity.busType);
}

// The settings that make a drive harder to time (all optional).
void ReadHarderDrive(FieldReader& fields, DriveModel* model) {
  HarderDrive& h = model->harder;
  fields.Number("missOverheadUs", &h.missOverheadUs);
  fields.Integer("readAheadSectors", &h.readAheadSectors);
  fields.Number("cacheHitUs", &h.cacheHitUs);
  fields.Integer("serpentineCylinders", &h.serpentineCylinders);
  fields.Integer("readAheadSegments", &h.readAheadSegments);
  if (const Json* wake = fields.Find("wakeDelay")) {
    if (!wake->is_boolean()) return fields.Problem("wakeDelay", "must be true or false");
    h.wakeDelay = wake->get<bool>();
  }
  if (fields.Find("readAheadPolicy") != nullptr) {
    std::string policy;
    // A value that is no text is reported by Text and leaves policy empty. The last branch below
    // then runs as well, but Problem keeps the earlier message.
    fields.Text("readAheadPolicy", &policy);
    if (policy == "slide") {
      h.readAheadPolicy = ReadAheadPolicy::kSlide;
    } else if (policy == "abort") {
      h.readAheadPolicy = ReadAheadPolicy::kAbort;
    } else if (policy == "continue") {
      h.readAheadPolicy = ReadAheadPolicy::kContinue;
    } else {
      fields.Problem("readAheadPolicy", "must be \"slide\", \"abort\" or \"continue\"");
    }
  }
  // Each group is a JSON object whose numbers go straight into h through these pointers. The table
  // also serves as the list of known names, so a new number needs only an entry here.
  const struct {
    const char* key;
    std::initializer_list<std::pair<const char*, double*>> numbers;
  } groups[] = {
      {"hiccups",
       {{"share", &h.hiccupShare}, {"minUs", &h.hiccupMinUs}, {"maxUs", &h.hiccupMaxUs}}},
      {"completionJitter",
       {{"meanUs", &h.completionJitterUs},
        {"tailShare", &h.completionTailShare},
        {"tailMinUs", &h.completionTailMinUs}}},
      {"stalls", {{"periodUs", &h.stallPeriodUs}, {"lengthUs", &h.stallUs}}},
      {"wobble", {{"share", &h.wobbleShare}, {"periodS", &h.wobblePeriodS}}},
  };
  for (const auto& group : groups) {
    const Json* object = fields.Object(group.key);
    if (object == nullptr) continue;
    FieldReader nested = fields.Nested(*object, group.key);
    for (const auto& [key, value] : group.numbers) nested.Number(key, value);
    for (const auto& item : object->items()) {
      bool known = false;
      for (const auto& number : group.numbers) known = known || item.key() == number.first;
      if (!known) nested.Problem(item.key(), "is not a known field");
    }
  }
}

// Each answer of the rotation report: a code (a truth value for the seek
// penalty), or null for a command the drive refuses. Fields left out keep
// what the model reports already.
void ReadRotationReport(FieldReader& fields, DriveModel* model) {
  const Json* object = fields.Object("rotationReport");
  if (object == nullptr) return;
  FieldReader report = fields.Nested(*object, "rotationReport");
  report.OnlyKnown({"vpdPage", "ataIdentify", "seekPenalty", "ataInformation"});
  // Starting from the report in effect lets a file change a single answer. With rpm 7200, no
  // stored report and only vpdPage set to null, that page is refused while ataIdentify still
  // answers 7200 and the seek penalty stays true.
  RotationReport answers = RotationReportOf(*model);
  for (auto [key, code] : {std::pair{"vpdPage", &answers.vpdPage},
                           std::pair{"ataIdentify", &answers.ataIdentify},
                           std::pair{"ataInformation", &answers.ataInformation}}) {
    const Json* value = report.Find(key);
    if (value == nullptr) continue;
    if (value->is_null()) {
      code->reset();
    } else {
      std::uint16_t parsed = 0;
      report.Integer(key, &parsed);
      *code = parsed;
    }
  }
  if (const Json* value = report.Find("seekPenalty")) {
    if (value->is_null()) {
      answers.seekPenalty.reset();
    } else if (value->is_boolean()) {
      answers.seekPenalty = value->get<bool>();
    } else {
      report.Problem("seekPenalty", "must be true, false or null");
    }
  }
  // The nested reader shares its error with fields, so a problem in any answer discards them all,
  // including the 0 left by a failed Integer.
  if (fields.ok()) model->rotationReport = answers;
}

void ReadBridge(FieldReader& fields, DriveModel* model) {
  const Json* object = fields.Object("bridge");
  if (object == nullptr) return;
  FieldReader bridge = fields.Nested(*object, "bridge");
  bridge.OnlyKnown({"hangsOnUnknownCommands", "ataRegistersInSense"});
  for (auto [key, flag] :
       {std::pair{"hangsOnUnknownCommands", &model->bridge.hangsOnUnknownCommands},
        std::pair{"ataRegistersInSense", &model->bridge.ataRegistersInSense}}) {
    const Json* value = bridge.Find(key);
    if (value == nullptr) continue;
    if (!value->is_boolean()) {
      bridge.Problem(key, "must be true or false");
    } else {
      *flag = value->get<bool>();
    }
  }
}

void ReadModel(FieldReader& fields, DriveModel* model) {
  fields.OnlyKnown({"preset", "name", "description", "rpm", "heads", "zones",
                    "headSwitchMs", "seek", "sectors", "latencyUs",
                    "overheadUs", "overheadJitterUs", "seed",
                    "lastBlockAddress", "logicalBlockBytes", "identity",
                    "rawDescriptor", "rotationReport", "missOverheadUs",
                    "readAheadSectors", "cacheHitUs", "hiccups",
                    "serpentineCylinders", "physicalBlockBytes",
                    "readAheadPolicy", "readAheadSegments", "completionJitter",
                    "stalls", "wobble", "wakeDelay", "unitAttentions",
                    "bridge"});
  std::string preset;
  fields.Text("preset", &preset);
  if (!preset.empty()) {
    // The copy overwrites the whole model, so it has to come before the other fields; later it
    // would discard what they had set.
    const DriveModel* base = FindPreset(preset);
    if (base == nullptr) return fields.Problem("preset", "names no preset");
    *model = *base;
  }
  fields.Text("name", &model->name);
  fields.Text("description", &model->description);
  fields.Number("rpm", &model->rpm);
  fields.Integer("heads", &model->heads);
  ReadZones(fields, model);
  fields.Number("headSwitchMs", &model->headSwitchMs);
  ReadSeek(fields, model);
  fields.Integer("sectors", &model->sectors);
  fields.Number("latencyUs", &model->latencyUs);
  fields.Number("overheadUs", &model->overheadUs);
  fields.Number("overheadJitterUs", &model->overheadJitterUs);
  fields.Integer("seed", &model->seed);
  fields.OptionalInteger("lastBlockAddress", &model->lastBlockAddress);
  fields.Integer("logicalBlockBytes", &model->logicalBlockBytes);
  fields.Integer("physicalBlockBytes", &model->physicalBlockBytes);
  fields.Integer("unitAttentions", &model->unitAttentions);
  ReadIdentity(fields, model);
  ReadHarderDrive(fields, model);
  ReadRotationReport(fields, model);
  ReadBridge(fields, model);
  if (fields.Find("rawDescriptor") == nullptr) return;
  std::string hex;
  fields.Text("rawDescriptor", &hex);
  std::vector<std::uint8_t> bytes;
  if (!ParseHexBytes(hex, &bytes)) {
    return fields.Problem("rawDescriptor", "must be pairs of hex digits");
  }
  // A value that is no text leaves hex empty, which parses as zero bytes, so the error must be
  // tested before they are stored.
  if (fields.ok()) model->rawDescriptor = std::move(bytes);
}

// "line N" of the first number whose exponent or digits no double holds.
std::string NumberOverflowPlace(const std::string& text) {
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') ++line;
    if (text[i] != '-' && (text[i] < '0' || text[i] > '9')) continue;
    // The run takes in every character a number can contain. None of them is a line break, so
    // jumping over it keeps the line count right.
    const std::size_t end = text.find_first_not_of("0123456789+-.eE", i);
    const std::string number = text.substr(i, end - i);
    char* stop = nullptr;
    // strtod returns infinity for a value too large for a double: 1e309 is caught, 1e308 is not.
    if (!std::isfinite(std::strtod(number.c_str(), &stop))) {
      return "line " + std::to_string(line);
    }
    // Stops one short of the end because the loop's ++i follows; a line break right behind the
    // number is then still counted.
    i = end == std::string::npos ? text.size() : end - 1;
  }
  return "line " + std::to_string(line);
}

}  // namespace

bool ParseDriveModel(const std::string& text, DriveModel* model,
                     std::string* error) {
  Json root;
  try {
    // The last two arguments make errors throw and let comments in the JSON pass. parse_error
    // derives from the library's general exception, so its handler has to stand first.
    root = Json::parse(text, nullptr, true, true);
  } catch (const Json::parse_error& e) {
    *error = e.what();
    return false;
  } catch (const Json::exception&) {
    // A number beyond the range of a double (1e309, 400 digits).
    *error = "a number is out of range, " + NumberOverflowPlace(text);
    return false;
  }
  if (!root.is_object()) {
    *error = "a drive model must be a JSON object";
    return false;
  }
  DriveModel parsed;
  // A fresh string, because *error may still hold text from an earlier call, which would make the
  // reader fail at once.
  std::string problem;
  FieldReader fields(root, "", &problem);
  ReadModel(fields, &parsed);
  // The readers check types and integer ranges; the merged model is judged as a whole here, so a
  // changed field is also checked together with those taken from the preset.
  if (problem.empty()) problem = CheckDriveModel(parsed);
  if (!problem.empty()) {
    *error = problem;
    return false;
  }
  *model = std::move(parsed);
  return true;
}

// Puts the path in front of both read and parse errors. When either step fails, *model keeps its
// old value.
bool LoadDriveModel(const std::string& path, DriveModel* model,
                    std::string* error) {
  std::string text;
  FileId id;
  if (!RealFileSystem().ReadBounded(path, kMaxModelFileBytes, &text, &id, error)) {
    *error = path + ": " + *error;
    return false;
  }
  if (!ParseDriveModel(text, model, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace qv::sim
