// Build step: writes the dialogs' resource script and the program's icon
// into the folder named by the only argument.
#include <cstdio>
#include <string>
#include <vector>

#include "ui/main_dialog/dialog_layouts.h"
#include "ui/main_dialog/resource_ids.h"
#include "ui/resources/program_icon.h"
#include "ui/resources/resource_script.h"

namespace {

bool WriteFile(const std::string& path, const void* bytes, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  const bool written = std::fwrite(bytes, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::string iconPath = folder + "/quenvarix.ico";
  // The sizes Windows asks for at 100 %, 150 % and 200 %, so that the icon
  // is drawn for the display instead of stretched.
  const std::vector<std::uint8_t> icon = qv::EncodeIconFile(
      {qv::PaintProgramIcon(64), qv::PaintProgramIcon(48), qv::PaintProgramIcon(32),
       qv::PaintProgramIcon(24), qv::PaintProgramIcon(16)});
  const std::string script =
      qv::WriteResourceScript(qv::ProgramDialogLayouts(), qv::IDR_MAINFRAME,
                              iconPath, qv::kLanguageJapanese);
  if (!WriteFile(iconPath, icon.data(), icon.size()) ||
      !WriteFile(folder + "/quenvarix_dialogs.rc", script.data(),
                 script.size())) {
    return 1;
  }
  return 0;
}
