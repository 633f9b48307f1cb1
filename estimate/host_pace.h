// How finely a slow host path can still read one stride after another.
// A read whose sector passes before the host's next command arrives waits a
// whole turn for it; a stride whose passage outlasts the command's turnaround
// costs no turn at all, so every track still takes one turn to probe, only
// with fewer, coarser reads, whose windows need more tracks to tell two
// track lengths apart.
#pragma once

#include <vector>

namespace qv {

// The most of a turn a followed stride may take: coarser ones leave too few
// reads between the crossings for a rhythm.
inline constexpr double kMostFollowedShare = 0.22;

// The largest unit worth trying on tracks of `spt` sectors: a turnaround
// longer than that leaves no followed stride.
int MostFollowedUnits(int spt, int unitSectors);

// The most of a turn a stride may take that still shows the crossings
// between two known lengths: a read in three or so is a crossing, and the
// reads within a track must stay the common time.
inline constexpr double kMostCrossingShare = 0.35;

// The largest unit worth trying for such a stride on tracks of `spt`.
int MostCrossingUnits(int spt, int unitSectors);

// The least share of a turn between reads that the host follows with room
// for its jitter, up to kMostCrossingShare; 0 when more.
double CrossingShare(double hostShare);

// The host's turnaround as a share of a turn, from the first unit (of
// `unitSectors` sectors, on tracks of `spt`) that a read right after another
// caught in a few tries (FirstCaughtUnit's answers: 0 failed, most + 1 none
// caught, which makes the share a bound from below); 0 when a try failed.
double HostShare(const std::vector<int>& caughtUnits, int unitSectors, int spt);

// The least share of a turn between reads that the host follows with room
// for its jitter; 0 when that is more than kMostFollowedShare.
double FollowedShare(double hostShare);

// A share of a turn short enough that every read waits one whole turn, with
// room for the jitter: a steady rhythm where none can be followed.
double WaitedShare(double hostShare);

// True when tries of the turnaround (FirstCaughtUnit's answers, `most` the
// largest unit tried, each unit `unitMs` long) spread wider than a short
// seek's precision allows, or one of them failed or caught nothing: the
// seeks it is taken out of vary as much.
bool TurnaroundVaries(const std::vector<int>& units, int most, double unitMs);

// The middle of such tries where the first one stands above all the others
// by more than they spread: a host that delayed one of its reads put it
// late, and every walk down from it stops at a read delayed alike. 0 where
// the first one is with the others.
int MiddleWhereTheFirstTryIsLate(const std::vector<int>& units);

// The tracks a probe at `step` needs to tell two lengths apart as `tracks`
// tracks do at the finer `wished` step: a wrong length's error grows track
// by track past the first, the windows with the step. At most `most`.
int TracksForStep(int tracks, double step, double wished, int most);

}  // namespace qv
