// A folder of the running test's own (see uniqueFolder), removed with what is in it when
// the test ends, and files written into it by name, for tests that give the tool files.
//
//   ScratchFolder folder("summary");
//   const std::string capture = folder.file("logs/a.log", "text");  // its path
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "run_in_process.h"

namespace bootrom_classify::testing {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix)
      : path(std::filesystem::u8path(uniqueFolder(prefix))) {}
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Writes `text` to `name` (its folders made as needed) and returns its path.
  std::string file(const std::string& name, const std::string& text) const {
    const std::filesystem::path at = path / name;
    std::filesystem::create_directories(at.parent_path());
    std::ofstream(at, std::ios::binary) << text;
    return at.string();
  }
  // The path of `name` in the folder, written or not.
  std::string name(const std::string& file) const { return (path / file).string(); }

  const std::filesystem::path path;
};

}  // namespace bootrom_classify::testing
