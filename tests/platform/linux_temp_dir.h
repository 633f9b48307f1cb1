// A temporary directory for one test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qv {

class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "qv_linux_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so `pattern` holds the real name afterwards. On
    // failure `path_` stays empty, which is what ok() and the destructor test.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the directory while the other object still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

  // Writes `bytes` to the file at `relative`, making its directories.
  std::string Write(const std::string& relative, const std::string& bytes) {
    // Check ok() first: with an empty `path_` the file would land relative to the working
    // directory.
    const std::filesystem::path file = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }
  std::string Write(const std::string& relative,
                    const std::vector<unsigned char>& bytes) {
    return Write(relative, std::string(bytes.begin(), bytes.end()));
  }

 private:
  std::string path_;
};

}  // namespace qv
