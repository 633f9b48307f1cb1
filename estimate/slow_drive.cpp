/*
 * Ends a run's log with the reason when a probe gave up on the drive.
 */
#include "estimate/slow_drive.h"

#include "probe/probe_deadline.h"

namespace qv {

bool SayDriveTooSlow(EstimationContext& context, const char* failed) {
  const SlowDrive slow = LastSlowDrive();
  // Also keeps the average below from dividing by zero.
  if (slow.reads == 0) return false;
  AppendLog(context, "%s", failed);
  AppendLogNotify(context,
                  "読み取りが遅すぎて測定できません：%d回の読み取りに%.0f秒"
                  "(1回あたり%.3f秒)かかったので、ここでやめます。\r\n",
                  slow.reads, slow.seconds, slow.seconds / slow.reads);
  return true;
}

}  // namespace qv
