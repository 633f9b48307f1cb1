#include "drive/reported_rotation.h"

namespace qv {

ReportedRotation QueryReportedRotation(int) { return {}; }

}  // namespace qv
