/*
 * Suggests a name for the picture of a run and writes pictures to disk. Both public writers first
 * have the plot code build the whole SVG text in memory, then hand it to one local helper that
 * alone touches the file. Runs and surface profiles therefore share the same path handling and the
 * same test for failure.
 */
#include "ui/main_dialog/picture_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ui/plot/profile_picture.h"
#include "ui/plot/run_picture.h"

namespace qv {

std::string SuggestedPictureName(const RunRecord& record) {
  const SystemTime& t = record.measurements.clocks.systemTimeStart;
  // A year of 0 is taken as no start time, and the name then carries none.
  if (t.year == 0) return "quenvarix.svg";
  char name[64];
  std::snprintf(name, sizeof name, "quenvarix-%04u%02u%02u-%02u%02u.svg",
                static_cast<unsigned>(t.year), static_cast<unsigned>(t.month),
                static_cast<unsigned>(t.day), static_cast<unsigned>(t.hour),
                static_cast<unsigned>(t.minute));
  return name;
}

namespace {

bool WriteSvg(const std::string& path, const std::string& svg) {
  // A path made from UTF-8, so that the library opens it with the system's
  // wide-character call where there is one.
  const std::filesystem::path file(
      std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(svg.data(), static_cast<std::streamsize>(svg.size()));
  // Closing flushes what is still buffered, and a failed flush sets the stream's fail state, so
  // the result must be read after it. A file that could not be opened also ends as false here.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

bool WritePictureFile(const std::string& path, const RunRecord& record,
                      const char* version) {
  return WriteSvg(path, plot::RunPictureSvg(record, version));
}

bool WriteSurfacePictureFile(const std::string& path, const ProfileRecord& record,
                             const char* version) {
  return WriteSvg(path, plot::ProfilePictureSvg(record, version));
}

}  // namespace qv
