// The command line's arguments as UTF-8, whatever the system's code page.
#pragma once

#include <string>
#include <vector>

namespace qv {

// The arguments after the program's name. On Windows they come from the
// wide command line (main's `argv` holds them in the ANSI code page, where
// a name outside it has turned into question marks); elsewhere they are
// `argv` as it is.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace qv
