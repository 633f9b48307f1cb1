// Why a drive does not open, in words a user can act on: the drive's name
// (its device path where it has one), the reason, and what to do.
#pragma once

#include <cstdint>
#include <string>

namespace qv::cli {

struct OpenProblem {
  std::string line;  // without the program's name
  bool noPermission = false;  // refused for want of rights, not for a fault
};

// `name` is how the user knows the drive ("/dev/sda (number 1 in --list)");
// `error` the LastError() of the failed open; `userMayOpen` whether the user
// holds the rights to open drives, so that a refusal in spite of them is not
// answered with advice to get them.
OpenProblem DescribeOpenProblem(const std::string& name, std::uint32_t error,
                                bool userMayOpen);

}  // namespace qv::cli
