/*
 * Turns the command line into an EmulatorOptions and stops at the first mistake with a message for
 * the user. ParseEmulatorOptions walks the arguments once, left to right; two local lambdas fetch
 * an option's value and convert counts, and the number parsers accept a text only when all of it
 * is a number. What is required is checked after the walk, so options and mount point may come in
 * any order. Model names, paths and FUSE options are stored as given, without checking them here.
 */
#include "tools/emulator/emulator_options.h"

#include <cerrno>
#include <cstdlib>

namespace qv::emulator {

// Run prints this to standard output for --help and to standard error after a usage error. The
// noise range named here must stay in step with ParseMicroseconds.
const char kEmulatorUsage[] =
    "usage: quenvarix-disk-emulator --model NAME|FILE [--image FILE]\n"
    "                               [--fail-from K] [--pause-at K]\n"
    "                               [--trace FILE] [--realtime]\n"
    "                               [--completion-noise US] [--wake-delay]\n"
    "                               [-o FUSE-OPTIONS] MOUNTPOINT\n"
    "Mounts a file system with one file, MOUNTPOINT/disk, whose reads take\n"
    "as long as the drive model says, in real time. Runs in the foreground\n"
    "until the file system is unmounted or the process is signalled.\n"
    "  --model X       a simulated drive preset or a drive model file\n"
    "  --image FILE    serve the disk's bytes from FILE, which must have the\n"
    "                  disk's size; writes go to it. Without it the disk\n"
    "                  reads as zeros and refuses writes\n"
    "  --fail-from K   reads K, K+1, ... (counted from 0) fail with EIO\n"
    "  --pause-at K    hold read K until the emulator gets SIGUSR1; it says\n"
    "                  \"paused before read K\" on standard error first\n"
    "  --trace FILE    on exit, write one line per read with its times\n"
    "  --realtime      serve under the real-time FIFO scheduler, so that\n"
    "                  answers leave on time on a busy machine\n"
    "  --completion-noise US\n"
    "                  answer every read later by an exponential draw of\n"
    "                  this mean (0 to 10000 us), one in a hundred by a\n"
    "                  heavy-tailed draw of at least five times it\n"
    "  --wake-delay    answer later the longer the reader waited, as a host\n"
    "                  whose idle CPUs sleep deeply wakes: 150 us after 1 ms,\n"
    "                  195 us after 2 to 5 ms, 325 us beyond 6 ms\n";

namespace {

bool ParseCount(const char* text, std::uint64_t* value) {
  // strtoull would accept leading spaces and a sign, and would turn "-1" into the largest 64-bit
  // value. Asking for a digit first rules these out, and the empty text as well.
  if (*text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text, &end, 10);
  // errno catches numbers too large for the type, and the end check catches trailing text such as
  // "12x".
  if (errno != 0 || *end != '\0') return false;
  *value = parsed;
  return true;
}

// Microseconds from 0 to 10000.
bool ParseMicroseconds(const char* text, double* value) {
  // Keeps out signs, spaces and the words "inf" and "nan", which strtod would accept. ".5" passes;
  // a lone "." gets past this test but fails below, because strtod then leaves end at the start.
  if ((*text < '0' || *text > '9') && *text != '.') return false;
  errno = 0;
  char* end = nullptr;
  const double parsed = std::strtod(text, &end);
  // The range test is written as a negation so that a NaN, which fails both comparisons, would be
  // refused too.
  if (errno != 0 || *end != '\0' || !(parsed >= 0 && parsed <= 10000)) return false;
  *value = parsed;
  return true;
}

}  // namespace

bool ParseEmulatorOptions(int argc, const char* const* argv,
                          EmulatorOptions* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Captures i by reference and moves it on, so the loop does not see the value as an argument
    // of its own. The value is taken whatever it looks like: "--image --trace" names an image
    // called "--trace".
    const auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *error = "option " + arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string v;
    // Sets *out only after the whole text has parsed, so a bad count leaves the optional as it
    // was.
    const auto count = [&](std::optional<std::uint64_t>* out) {
      std::uint64_t k = 0;
      if (!value(&v)) return false;
      if (!ParseCount(v.c_str(), &k)) {
        *error = arg + " takes a read count, not '" + v + "'";
        return false;
      }
      *out = k;
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--model") {
      if (!value(&options->model)) return false;
    } else if (arg == "--image") {
      if (!value(&options->image)) return false;
    } else if (arg == "--trace") {
      if (!value(&options->tracePath)) return false;
    } else if (arg == "--realtime") {
      options->realtime = true;
    } else if (arg == "--wake-delay") {
      options->wakeDelay = true;
    } else if (arg == "--completion-noise") {
      if (!value(&v)) return false;
      if (!ParseMicroseconds(v.c_str(), &options->completionNoiseUs)) {
        *error = "--completion-noise takes microseconds from 0 to 10000, not '" +
                 v + "'";
        return false;
      }
    } else if (arg == "--fail-from") {
      if (!count(&options->failFrom)) return false;
    } else if (arg == "--pause-at") {
      if (!count(&options->pauseAt)) return false;
    } else if (arg == "-o") {
      if (!value(&v)) return false;
      // Repeated -o options add up in order, whereas repeating another option that takes a value
      // keeps the last one.
      options->fuseOptions.push_back(v);
    } else if (!arg.empty() && arg[0] == '-') {
      *error = "unknown option '" + arg + "'";
      return false;
    } else if (options->mountPoint.empty()) {
      options->mountPoint = arg;
    } else {
      *error = "only one mount point, not also '" + arg + "'";
      return false;
    }
  }
  // Help needs neither model nor mount point, hence its place before those checks. The walk has
  // finished by then, so "--help --bogus" is still a usage error.
  if (options->help) return true;
  if (options->model.empty()) {
    *error = "--model is required";
    return false;
  }
  if (options->mountPoint.empty()) {
    *error = "no mount point given";
    return false;
  }
  return true;
}

}  // namespace qv::emulator
