// The finest stride a drive follows. A read can only catch its sector when
// the drive is ready before the stride's share of a turn has passed: the
// host's overhead and the drive's own time for a read its cache cannot
// answer together set a least share. Finer strides make every read wait a
// turn, or some of them where the two lie close, so that a probe costs a
// turn a read and its slow reads are no track crossings.
#pragma once

#include <cstdint>

namespace qv {

class StrideFloor {
 public:
  // A probe at `stride` sectors on tracks of `spt` waited for turns.
  void Unfollowed(std::int64_t stride, int spt);
  // One took long, but most of its reads were in time.
  void Followed(std::int64_t stride, int spt);
  bool known() const { return waited_ > 0; }
  // True when a share as fine or finer was seen followed.
  bool Follows(std::int64_t stride, int spt) const;
  // `step` raised past every share seen waiting, by a margin, in whole
  // `block`s and at most `coarsest` (a stride the drive is known to follow).
  std::int64_t Raise(std::int64_t step, int spt, std::int64_t coarsest,
                     std::int64_t block) const;

 private:
  double waited_ = 0;    // the largest share of a turn seen waiting
  double followed_ = 2;  // the smallest seen followed; above any share
};

// True when more than one in five of the `count` reads took half a turn or
// more: a drive at the edge of following a step makes that many wait, a
// busy host that delays one command in ten no more than those.
bool MostReadsWaited(const double* ms, int count, double periodMs);

// The reads of `count` that took half a turn more than the fastest fifth:
// behind a host that waits turns, a read at a step it follows takes a share
// of a turn, a crossing a switch more, and one that waited a turn more.
int ReadsThatWaitedATurn(const double* ms, int count, double periodMs);

}  // namespace qv
