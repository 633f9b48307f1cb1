// A manual page written from a program's --help text, so that the two
// cannot disagree. The text's shape: "usage: NAME ..." and its indented
// continuation lines, then paragraphs of description, then the options,
// each a line "  --option ARG   what it does" (further lines indented
// deeper continue it), then closing paragraphs: one that opens with
// "Heading: " ("Exit status: ...") becomes a section of that name, others
// are notes.
#pragma once

#include <string>
#include <string_view>

namespace qv::man {

struct ManPageHead {
  std::string name;     // the command, "quenvarix-cli"
  std::string summary;  // its NAME line after the dash
  std::string source;   // the footer's left part, "Quenvarix 0.1.5"
};

// The page's roff from its heading to the EXIT STATUS section; an empty
// string when `usage` has no usage line or no options.
std::string ManPageFromUsage(const ManPageHead& head, std::string_view usage);

}  // namespace qv::man
