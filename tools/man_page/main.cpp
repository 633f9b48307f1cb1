// Build step: writes the manual page of quenvarix-cli from its --help text,
// followed by the hand-written sections in TAIL.
//   qv_man_page OUTPUT TAIL VERSION
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/man_page/usage_to_man.h"
#include "ui/cli/cli_options.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s OUTPUT TAIL VERSION\n", argv[0]);
    return 2;
  }
  const std::string head = qv::man::ManPageFromUsage(
      {"quenvarix-cli", "estimate the spindle speed of a hard disk",
       std::string("Quenvarix ") + argv[3]},
      qv::cli::kCliUsage);
  if (head.empty()) {
    std::fprintf(stderr, "%s: the --help text has no usage line or no options\n",
                 argv[0]);
    return 1;
  }
  std::ifstream tail(argv[2]);
  std::stringstream tailText;
  tailText << tail.rdbuf();
  if (!tail) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[2]);
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << head << tailText.str();
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
