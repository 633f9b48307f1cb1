// The revolution period from the read times of one strided probe, in any
// host regime. Reads inside a track complete a fixed interval apart: the
// stride's share of a turn when each command arrives in time, a whole turn
// more when it arrives too late. The reads that cross to the next track
// stand apart from that interval, and their addresses lie one track apart,
// which gives the sectors per track; with the interval and the stride that
// gives the period, whichever number of turns the reads wait.
#pragma once

#include "platform/enum_text.h"

namespace qv {

enum class PeriodMisfit {
  kNone,
  kTooFewReads,     // fewer reads than a rhythm needs
  kNoRhythm,        // no interval that most reads share
  kNoCrossings,     // nothing stands apart from the interval: no tracks
  kIrregular,       // the reads that stand apart do not fall a track apart
  kImplausible,     // the period it gives is no spindle's
  kContradicted,    // its slow reads or its crossings belie the period
  // The rate read there streams faster than its length and period give: a
  // cache's rhythm, no track's.
  kRateBelies,
};

struct ProbePeriod {
  PeriodMisfit misfit = PeriodMisfit::kTooFewReads;
  int step = 0;
  double modalMs = 0;     // the within-track interval
  int crossings = 0;      // track crossings that fit one track length
  int sectorsPerTrack = 0;
  // Where the heads have track lengths of their own, the mean length that
  // the period comes from, a fraction; 0 where one length fits every track.
  double meanSectors = 0;
  int turnsWaited = 0;    // k: 0 when the commands arrive in time
  double periodMs = 0;
  double fastestMs = 0;  // the shortest read
  // Reads a cache answered: faster than the platter at the period found, or
  // without a period well below the common interval.
  int fastReads = 0;
  int count = 0;         // reads analysed

  bool fits() const { return misfit == PeriodMisfit::kNone; }
  double trackSectors() const { return meanSectors > 0 ? meanSectors : sectorsPerTrack; }
  double rpm() const { return fits() ? 60000 / periodMs : 0; }
};

// What a probe of heads with track lengths of their own gives: one mean
// length and the period from it, or a misfit for a caller that measures
// each head's length by other reads.
enum class HeadTracks { kMeanLength, kMisfit };

// Analyses `count` consecutive reads `step` sectors apart (read i at sector
// i x step from the first; a negative step reads descending), `ms[i]` the
// time of read i in milliseconds.
ProbePeriod AnalyseProbePeriod(const double* ms, int count, int step,
                               HeadTracks heads = HeadTracks::kMeanLength);

inline constexpr int kMostTurnsWaited = 6;

// The period a fitting probe's interval gives when its reads waited `turns`
// whole turns; 0 when that is no spindle's speed, or when its shortest read
// shows that the commands take too little time to wait that many turns.
double PeriodWithTurns(const ProbePeriod& p, int turns);

// A misfit's words: "fits", "too few reads", ...; the log's Japanese.
EnumText TextOf(PeriodMisfit misfit);

}  // namespace qv
