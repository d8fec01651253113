#pragma once
// A scratch game directory that is the current directory while the object
// lives, with the base pack's haze frames in place, and a log tap.
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/temp_dir.h"

namespace vux::render_test {

class GameDir {
 public:
  // With haze frames (32 x 24 gray, every offset `haze_offset`) unless told not to.
  explicit GameDir(bool with_haze = true, int haze_offset = 1);
  ~GameDir();
  GameDir(const GameDir&) = delete;
  GameDir& operator=(const GameDir&) = delete;
  const std::filesystem::path& path() const { return dir_.path(); }
  const testsupport::TempDir& dir() const { return dir_; }

 private:
  testsupport::TempDir dir_;
  std::filesystem::path previous_;
};

// Lines logged while the object lives.
class LogLines {
 public:
  LogLines();
  ~LogLines();
  const std::vector<std::string>& lines() const;
  bool Has(const std::string& line) const;
};

}  // namespace vux::render_test
