// The terminal that the command line writes to.
#pragma once

namespace qv {

// Makes the terminal show UTF-8 text as such (the Windows console otherwise
// reads bytes in the system's code page) until the program ends; the
// console's own setting comes back then.
void UseUtf8Console();

// True when standard error is a terminal that takes a line redrawn in place
// with a carriage return; false for a pipe or a file.
bool StandardErrorIsTerminal();

// What a user who may not open physical drives has to do about it.
extern const char kNoPermissionAdvice[];

// Why a user who holds those rights is refused all the same, and what to do.
extern const char kRefusedWithRightsAdvice[];

}  // namespace qv
