#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <system_error>

#include "base/log.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "host/bootstrap.h"
#include "host/building_links.h"
#include "host/map_view_links.h"
#include "host/game_install.h"
#include "host/save_load.h"
#include "host/harness_steps.h"
#include "host/guest_links.h"
#include "host/gui_steps.h"
#include "host/launcher.h"
#include "host/old_saves.h"
#include "host/run_game.h"
#include "host/sprite_links.h"
#include "host/weather_steps.h"
#include "host/world_steps.h"

namespace vux::standalone {
namespace {

namespace fs = std::filesystem;

constexpr int kConversionTimeoutMs = 300000;

void OldSavesLine(const std::string& text) { std::fprintf(stderr, "old saves: %s\n", text.c_str()); }

std::string WithTrailingSeparator(const std::string& game_dir) {
  std::string root = launcher::AbsolutePath(game_dir);
  if (root.empty() || root.back() != '/') root.push_back('/');
  return root;
}

bool IsRegular(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

void ConvertOldSavesStep(const std::string& game_root) {
  if (os::GetEnv("VUX_SCRIPT") || os::GetEnv("VUX_HEADLESS")) {
    OldSavesLine("skipped for scripted/headless test host");
    return;
  }
  if (os::GetEnv("VUX_KEEP_SAVES")) {
    OldSavesLine("skipped by --keep-saves");
    return;
  }
  const fs::path base = game_root.substr(0, game_root.size() - 1);
  std::string message;
  if (!pack_path::CheckSelected(base, message)) {
    OldSavesLine("not converted: " + message);
    return;
  }
  const fs::path pack = base / pack_path::Selected();
  // Beside the program once installed; in the build tree the converter is
  // built in its own folder, convert_cli/, two levels above the program's.
  fs::path converter = ProgramDirectory() / "vux-convert";
  const fs::path in_build_tree = ProgramDirectory().parent_path().parent_path() / "convert_cli" / "vux-convert";
  if (!IsRegular(converter) && IsRegular(in_build_tree)) converter = in_build_tree;
  if (!IsRegular(pack / "pack.json")) {
    OldSavesLine("not converted: missing pack " + pack.string());
  } else if (!IsRegular(converter)) {
    OldSavesLine("not converted: missing converter " + converter.string());
  } else {
    launcher::ConvertOldSaves(launcher::SaveDirectory(base), pack, converter, OldSavesLine, kConversionTimeoutMs);
  }
}

std::uintmax_t LogSize(const fs::path& log_file) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(log_file, error);
  return error ? 0 : size;
}

// The bootstrap cannot say why the log is missing; the terminal can.
void CheckLogCanBeCreated(const fs::path& log_file) {
  std::FILE* probe = std::fopen(log_file.c_str(), "a");
  if (probe != nullptr) {
    std::fclose(probe);
    return;
  }
  std::fprintf(stderr, "error: standalone host: cannot create the log %s: %s\n", log_file.c_str(),
               std::strerror(errno));
}

// Echoes the failure, fatal error and ready lines this start-up wrote, so the
// terminal shows why it failed; false unless the ready line was there and no
// failure line. A start-up that stopped without such a line ends its log with
// the failed step's own report: that last line is echoed instead.
bool CleanStartUp(const fs::path& log_file, std::uintmax_t offset) {
  bool ready = false;
  int failures = 0;
  int echoed = 0;
  std::string last;
  // Only a regular file is read back: a device in its place never ends.
  std::error_code ec;
  std::ifstream log;
  if (fs::is_regular_file(log_file, ec)) log.open(log_file, std::ios::binary);
  if (log && log.seekg(static_cast<std::streamoff>(offset))) {
    for (std::string line; std::getline(log, line);) {
      last = line;
      const bool failure = line.find("FAILED") != std::string::npos;
      const bool init_done = line.find("init done") != std::string::npos;
      const bool fatal = line.find("FatalError") != std::string::npos;
      if (!failure && !init_done && !fatal) continue;
      std::printf("standalone host: log: %s\n", line.c_str());
      ++echoed;
      failures += failure ? 1 : 0;
      ready = ready || init_done;
    }
  }
  if (!ready && echoed == 0 && !last.empty()) std::printf("standalone host: log: %s\n", last.c_str());
  // The errors below follow the lines above on a terminal that shows both streams.
  std::fflush(stdout);
  if (const int failure = log::WriteFailure(); failure != 0) {
    std::fprintf(stderr, "error: standalone host: cannot write the log %s: %s\n", log_file.c_str(),
                 std::strerror(failure));
  }
  if (!ready) std::fprintf(stderr, "error: standalone host: no \"init done\" in %s\n", log_file.c_str());
  return ready && failures == 0;
}

}  // namespace

fs::path ProgramDirectory() {
  std::error_code error;
  const fs::path program = fs::canonical("/proc/self/exe", error);
  return error ? fs::path() : program.parent_path();
}

int Launch(const std::string& game_dir, const std::string& game_args, bool wait, bool entry) {
  if (!wait) std::fprintf(stderr, "note: --no-wait has no effect on this system\n");
  const std::string root = WithTrailingSeparator(game_dir);
  if (chdir(root.c_str()) != 0) {
    std::fprintf(stderr, "error: cannot enter the game directory %s\n", root.c_str());
    return 4;
  }
  // The absolute form: a relative directory would otherwise be taken twice.
  return HostMain(root, game_args, entry);
}

int HostMain(const std::string& game_dir, const std::string& game_args, bool entry) {
  const std::string root = WithTrailingSeparator(game_dir);
  const fs::path log_file = fs::path(root) / host::kLogFileName;
  try {
    ConvertOldSavesStep(root);
  } catch (const std::exception& failure) {
    OldSavesLine(std::string("not converted: ") + failure.what());
  }
  const std::uintmax_t offset = LogSize(log_file);
  CheckLogCanBeCreated(log_file);
  host::InstallProgramSteps();
  const int result = OpenGame(root);
  std::printf("standalone host: start-up returned %d\n", result);
  const bool clean = CleanStartUp(log_file, offset);
  if (!clean || result != 0) {
    std::fflush(stdout);
    return 4;
  }
  std::printf("standalone host: ready, game arguments [%s]%s\n", game_args.c_str(), entry ? "" : " (--no-entry)");
  std::fflush(stdout);
  if (!entry) return 0;
  return platform::RunGame();
}

}  // namespace vux::standalone
