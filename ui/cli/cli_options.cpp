/*
 * Turns the command line into CliOptions and refuses combinations that make no sense together.
 * ParseCliOptions walks the arguments once, storing values and collecting the names of the options
 * given; the checks across options run after that walk, the last of them in RefuseUnusedOptions. A
 * --range stays in percent or bytes until ResolveRange is called with the size of the disk.
 * Failures return false with a message in error.
 */
#include "ui/cli/cli_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "estimate/estimation_context.h"

namespace qv::cli {

// The manual page is generated from this text as well, so its layout matters. The first line must
// start with "usage: quenvarix-cli", and its continuation lines need an indent of at least seven.
// Option lines share one indent, with two or more spaces before their explanation on the same
// line. After the options, a line opening with one or two capitalised words and ": " starts a
// section, as "Exit status: " does.
const char kCliUsage[] =
    "usage: quenvarix-cli [--list] [--presets] [--version]\n"
    "                     [--drive N | --device PATH | --simulate NAME|FILE |\n"
    "                      --replay FILE | --all [--include-non-rotating]]\n"
    "                     [--record FILE] [--json FILE|-] [--plot FILE.svg]\n"
    "                     [--prometheus FILE] [--quick] [--ata-pass-through]\n"
    "                     [--profile [--points N] [--range FROM:TO] [--csv FILE]]\n"
    "Estimates the spindle speed of a hard disk from the timing of raw reads.\n"
    "It only ever reads from the disk.\n"
    "  --help            print this help\n"
    "  --list            list the drives, numbered as the dialog numbers them,\n"
    "                    with the device path of each on Linux\n"
    "  --presets         list the simulated drive presets\n"
    "  --version         print the program's version\n"
    "  --drive N         measure drive N as --list numbers it, from 1 (default 1)\n"
    "  --device PATH     measure the block device at PATH (Linux)\n"
    "  --simulate X      measure a simulated drive: a preset name or a model file;\n"
    "                    with --all or --list several, separated by commas\n"
    "                    (X,Y,...), numbered in that order\n"
    "  --all             measure every drive of --list, one after another; drives\n"
    "                    that report a medium that does not rotate are skipped\n"
    "  --include-non-rotating\n"
    "                    with --all, measure those drives too\n"
    "  --record FILE     write every read and clock reading of the run to a\n"
    "                    trace file\n"
    "  --replay FILE     run again with every read and clock answered from a\n"
    "                    trace\n"
    "  --json FILE       also write the result as JSON (- for standard output);\n"
    "                    with --all a list with one result per drive\n"
    "  --plot FILE.svg   also draw the run as an SVG picture: the sweep, the\n"
    "                    rhythm of the reads and the transfer rates\n"
    "  --prometheus FILE\n"
    "                    also write the speeds and the verdict of each drive as\n"
    "                    metrics for the textfile collector of the Prometheus\n"
    "                    node exporter (a file whose name ends in .prom)\n"
    "  --quick           a short run: the revolution period and the drive's own\n"
    "                    rate only, in seconds rather than minutes\n"
    "  --ata-pass-through\n"
    "                    ask drives behind USB bridges for their rate with ATA\n"
    "                    PASS-THROUGH too (IDENTIFY DEVICE, read-only), which\n"
    "                    some bridges hang on until a 3-second timeout\n"
    "  --profile         a surface profile instead: the transfer rate across the\n"
    "                    disk, its recording zones and the seek times, within\n"
    "                    90 s of drive time; progress goes to standard error\n"
    "  --points N        places of the rate curve (2 to 1000; default: as many\n"
    "                    as the budget allows)\n"
    "  --range FROM:TO   profile only this part of the disk, each end in percent\n"
    "                    (25%) or in bytes\n"
    "  --csv FILE        also write the rate curve of --profile as CSV\n"
    "Outputs are written whole or not at all, never onto a device, a directory\n"
    "or a file that the run reads. Model files are read up to 1 MiB, traces up\n"
    "to 16 MiB.\n"
    "Exit status: 0 report written, 1 run failed, 2 usage or input error,\n"
    "3 no permission to open physical drives, 4 an output (standard output,\n"
    "--json, --record, --plot, --prometheus or --csv) could not be written.\n"
    "With --all:\n"
    "0 when every drive was measured or skipped, 1 when one or more could not\n"
    "be measured, 3 when none could be opened for want of rights.\n";

namespace {

// The number as --list and the dialog show it (1 to 100) into the drive
// index (0 to 99).
bool ParseDriveNumber(const char* text, int* drive) {
  // strtol would skip leading blanks and accept a sign, so " 5" and "+5" are refused here by their
  // first character.
  if (*text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // errno catches a number too large for long, and *end catches trailing text such as "5x". What
  // passes is stored one lower: "5" becomes index 4.
  if (errno != 0 || *end != '\0' || value < 1 || value > kMaxDrives) return false;
  *drive = static_cast<int>(value) - 1;
  return true;
}

// An option that the chosen action would silently ignore is an error.
bool RefuseUnusedOptions(const CliOptions& options,
                         const std::vector<std::string>& given,
                         std::string* error) {
  // Looks for the option's name among those given, not at the stored value, so an option counts as
  // used even when its value equals the default.
  const auto used = [&](const char* option) {
    for (const std::string& g : given) {
      if (g == option) return true;
    }
    return false;
  };
  // Help overrules the conflicts below, but not the errors that ParseCliOptions finds before
  // calling this, such as two drive sources.
  if (options.help) return true;
  for (const char* alone : {"--presets", "--version"}) {
    // Repeated options have been refused by now, so a second entry means a different option.
    if (used(alone) && given.size() > 1) {
      *error = std::string(alone) + " takes no other option";
      return false;
    }
  }
  if (!options.profile) {
    for (const char* profileOnly : {"--points", "--range", "--csv"}) {
      if (used(profileOnly)) {
        *error = std::string(profileOnly) + " needs --profile";
        return false;
      }
    }
  }
  if (options.profile && options.quick) {
    *error = "--profile and --quick are runs of their own: give one";
    return false;
  }
  // The metrics and the list of every drive are those of speed runs.
  for (const char* unused : {"--all", "--prometheus"}) {
    if (options.profile && used(unused)) {
      *error = std::string("--profile does not use ") + unused;
      return false;
    }
  }
  // --simulate, --device and --replay are absent from this list and so may go with --list.
  // --points, --range and --csv need no entry: without --profile they have failed above, and
  // --profile itself is refused here.
  if (options.list) {
    for (const char* unused : {"--drive", "--record", "--json", "--quick",
                               "--plot", "--prometheus", "--all",
                               "--include-non-rotating", "--profile",
                               "--ata-pass-through"}) {
      if (used(unused)) {
        *error = std::string("--list does not use ") + unused;
        return false;
      }
    }
  }
  if (options.source == DriveSource::kReplay && used("--ata-pass-through")) {
    // The trace holds what the drive answered when it was recorded.
    *error = "--replay answers from its trace and does not use --ata-pass-through";
    return false;
  }
  // --simulate, --json, --prometheus and --quick remain possible with --all. Without it a run
  // measures one drive, so several simulated names are accepted only when --list merely shows
  // them.
  if (options.all) {
    // One file per drive would be needed.
    for (const char* unused :
         {"--drive", "--device", "--replay", "--record", "--plot"}) {
      if (used(unused)) {
        *error = std::string("--all measures every drive of --list and does "
                             "not use ") + unused;
        return false;
      }
    }
  } else if (used("--include-non-rotating")) {
    *error = "--include-non-rotating goes with --all";
    return false;
  } else if (!options.list && options.simulations.size() > 1) {
    *error = "--simulate names " + std::to_string(options.simulations.size()) +
             " drives: measure them with --all or list them with --list";
    return false;
  }
  return true;
}

// The drives of --simulate X,Y,...: no empty name, none twice, since the
// name tells the drives apart in every output.
bool SplitSimulations(const std::string& value, std::vector<std::string>* names,
                      std::string* error) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = value.find(',', start);
    // Without a further comma the count is huge and substr stops at the end of the text: "a,b"
    // gives "a", then "b". After a trailing comma start equals the length, which substr allows,
    // and the empty name is refused below.
    const std::string name = value.substr(start, comma - start);
    if (name.empty()) {
      *error = "--simulate " + value + ": an empty name between commas";
      return false;
    }
    // Names are compared exactly, so two that differ in case or in a blank count as different
    // drives.
    for (const std::string& earlier : *names) {
      if (earlier == name) {
        *error = "--simulate " + value + ": '" + name + "' is named twice";
        return false;
      }
    }
    names->push_back(name);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// Outputs other than --json take no '-': they are files, not a stream.
bool NamesAFile(const std::string& option, const char* value,
                std::string* error) {
  // Only the bare dash is refused; "./-" still passes as a file name.
  if (std::string(value) != "-") return true;
  *error = option + " writes a file; '-' (standard output) is for --json only";
  return false;
}

// "25%", "12.5%" or a whole number of bytes.
bool ParseRangeEnd(const std::string& text, RangeEnd* end) {
  // The leading digit rules out signs, blanks and words such as "inf" that strtod would accept,
  // and also a lone "%".
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  // The conversions set errno on failure but do not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  char* stop = nullptr;
  if (text.back() == '%') {
    // The sign is cut off so that the number must fill the rest: "12.5%" is read as 12.5 and
    // stored with percent true.
    const std::string number = text.substr(0, text.size() - 1);
    const double value = std::strtod(number.c_str(), &stop);
    if (errno != 0 || *stop != '\0' || value > 100) return false;
    *end = {true, value};
    return true;
  }
  const unsigned long long value = std::strtoull(text.c_str(), &stop, 10);
  // The byte count is held in a double, exact up to 2^53 and rounded to a nearby value above that.
  // The limit of 2^62 keeps the cast back to a signed 64-bit number in RangeBytes within range.
  if (errno != 0 || *stop != '\0' || value > (1ull << 62)) return false;
  *end = {false, static_cast<double>(value)};
  return true;
}

// Splits at the first colon and lets each end choose its own unit, so "0:25%" is valid. A second
// colon lands in the right-hand end and fails there as trailing text. On failure the range may be
// partly filled, with given already true.
bool ParseRange(const char* text, ProfileRangeText* range) {
  const std::string t = text;
  const std::size_t colon = t.find(':');
  if (colon == std::string::npos) return false;
  range->given = true;
  return ParseRangeEnd(t.substr(0, colon), &range->from) &&
         ParseRangeEnd(t.substr(colon + 1), &range->to);
}

// The cast drops the fraction, so a percentage lands on the byte at or below it: 12.5% of 1001
// bytes is 125.
std::int64_t RangeBytes(const RangeEnd& end, std::int64_t diskBytes) {
  if (!end.percent) return static_cast<std::int64_t>(end.value);
  return static_cast<std::int64_t>(end.value / 100 * static_cast<double>(diskBytes));
}

}  // namespace

bool ResolveRange(const ProfileRangeText& range, std::int64_t diskBytes,
                  std::int64_t* fromByte, std::int64_t* toByte,
                  std::string* error) {
  *fromByte = 0;
  *toByte = diskBytes;
  // Without --range the whole disk stands, as just set. The errors below leave those values in
  // place too, so the caller has to look at the result and not at the outputs.
  if (!range.given) return true;
  const std::int64_t from = RangeBytes(range.from, diskBytes);
  const std::int64_t to = RangeBytes(range.to, diskBytes);
  // Checking the upper end is enough, since the test after this one puts the lower end below it.
  // Neither end can be negative, because the parser insists on a leading digit.
  if (to > diskBytes) {
    *error = "--range ends beyond the disk's " + std::to_string(diskBytes) + " bytes";
    return false;
  }
  // Equal ends would be an empty range. Two different percentages can meet on one byte of a very
  // small disk: 50% and 50.1% of 100 bytes are both 50.
  if (from >= to) {
    *error = "--range must run from a lower to a higher place on the disk";
    return false;
  }
  *fromByte = from;
  *toByte = to;
  return true;
}

// Expects options at their defaults: flags are only ever switched on and simulated names are
// appended, so values from an earlier call would remain. On failure the options read so far stay
// filled in.
bool ParseCliOptions(int argc, const char* const* argv, CliOptions* options,
                     std::string* error) {
  int sources = 0;
  std::vector<std::string> given;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    for (const std::string& earlier : given) {
      if (earlier == arg) {
        *error = arg + " is given twice";
        return false;
      }
    }
    // Takes the next argument as the value and moves i past it, so the loop never sees it as an
    // option. It is taken even when it starts with a dash, which is how "-" reaches --json.
    const auto value = [&](const char** out) {
      if (i + 1 >= argc) {
        *error = "option " + arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      // An empty path means that the option was not given, as the check of recordPath after the
      // loop shows, so an empty value must not get through.
      if (**out == '\0') {
        *error = "option " + arg + " needs a value, not an empty text";
        return false;
      }
      return true;
    };
    const char* v = nullptr;
    if (arg == "--list") {
      options->list = true;
    } else if (arg == "--presets") {
      options->presets = true;
    } else if (arg == "--quick") {
      options->quick = true;
    } else if (arg == "--profile") {
      options->profile = true;
    } else if (arg == "--points") {
      if (!value(&v)) return false;
      errno = 0;
      char* stop = nullptr;
      const long n = std::strtol(v, &stop, 10);
      // The first-character test again keeps out blanks and signs, and the upper limit makes the
      // cast to int lossless.
      if (*v < '0' || *v > '9' || errno != 0 || *stop != '\0' || n < 2 || n > 1000) {
        *error = std::string("--points takes a number of places from 2 to 1000, not '") +
                 v + "'";
        return false;
      }
      options->points = static_cast<int>(n);
    } else if (arg == "--range") {
      if (!value(&v)) return false;
      if (!ParseRange(v, &options->range)) {
        *error = std::string("--range takes FROM:TO, each in percent (25%) or bytes, "
                             "not '") + v + "'";
        return false;
      }
    } else if (arg == "--csv") {
      // value must run first, because NamesAFile reads the text that it stores in v.
      if (!value(&v) || !NamesAFile(arg, v, error)) return false;
      options->csvPath = v;
    } else if (arg == "--all") {
      options->all = true;
    } else if (arg == "--include-non-rotating") {
      options->includeNonRotating = true;
    } else if (arg == "--ata-pass-through") {
      options->ataPassThrough = true;
    } else if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (arg == "--drive") {
      if (!value(&v)) return false;
      // Gets its own message because counting from 0 is an easy slip; ParseDriveNumber would
      // refuse it as well, but with the general text.
      if (std::string(v) == "0") {
        *error = "--drive counts from 1, as --list and the dialog number the drives";
        return false;
      }
      if (!ParseDriveNumber(v, &options->drive)) {
        *error = std::string("--drive takes a drive number from 1 to ") +
                 std::to_string(kMaxDrives) + " as --list shows it, not '" + v + "'";
        return false;
      }
      // Each of the four source options overwrites source and raises the count. The overwriting
      // does no harm, since a count above one is an error after the loop; with none of them the
      // default source stays.
      options->source = DriveSource::kPhysical;
      ++sources;
    } else if (arg == "--device") {
      if (!value(&v)) return false;
      options->device = v;
      options->source = DriveSource::kDevice;
      ++sources;
    } else if (arg == "--simulate") {
      if (!value(&v)) return false;
      // The text is kept whole here and split into simulations next, so one name gives a list of
      // one.
      options->simulation = v;
      if (!SplitSimulations(v, &options->simulations, error)) return false;
      options->source = DriveSource::kSimulated;
      ++sources;
    } else if (arg == "--replay") {
      if (!value(&v)) return false;
      options->replayPath = v;
      options->source = DriveSource::kReplay;
      ++sources;
    } else if (arg == "--record") {
      if (!value(&v) || !NamesAFile(arg, v, error)) return false;
      options->recordPath = v;
    } else if (arg == "--json") {
      // No NamesAFile check here, because "-" is a valid value and selects standard output.
      if (!value(&v)) return false;
      options->jsonPath = v;
    } else if (arg == "--plot") {
      if (!value(&v) || !NamesAFile(arg, v, error)) return false;
      options->plotPath = v;
    } else if (arg == "--prometheus") {
      if (!value(&v) || !NamesAFile(arg, v, error)) return false;
      options->prometheusPath = v;
    } else {
      *error = "unknown option '" + arg + "'";
      return false;
    }
    // Reached only when the option and its value were accepted. Values are never added, so the
    // later checks compare option names alone, with -h under its long name.
    given.push_back(arg == "-h" ? "--help" : arg);
  }
  if (sources > 1) {
    *error = "give only one of --drive, --device, --simulate and --replay";
    return false;
  }
  if (!options->recordPath.empty() && options->source == DriveSource::kReplay) {
    *error = "--record and --replay cannot be combined";
    return false;
  }
  // Run after the loop because it needs the complete list. That makes the order of options
  // irrelevant: "--points 50 --profile" is accepted just like "--profile --points 50".
  return RefuseUnusedOptions(*options, given, error);
}

}  // namespace qv::cli
