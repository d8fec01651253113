#pragma once
// What every sub-command of vux-convert shares: the output streams, the exit
// codes, the option pairs, the schema registry and the spool of a run.
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_schema.h"

namespace vux::convert {
class Spool;
}

namespace vux::cli {

using Args = std::vector<std::string>;

struct Io {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  // Named in the message of a failure that escapes a command.
  std::string stage;
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// "error: <message>\n" on the error stream; returns kExitFailed.
int Fail(Io& io, const std::string& message);
// The whole usage text on the error stream; returns kExitUsage.
int Usage(Io& io);
// printf into the report stream.
void Report(Io& io, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The option pairs from args[first] on. Every name must be in `allowed` and
// have a value; the last of a repeated option counts. False on a usage error.
bool ReadOptionPairs(const Args& args, std::size_t first, const std::set<std::string_view>& allowed,
                     std::map<std::string, std::string>& options);
// A "--jobs" value: 1 to 4 decimal digits worth at least 1.
bool ParseJobs(const std::string& text, int& jobs);
// One per hardware thread, at least 1.
int DefaultJobs();

// The first errors a user meets name the path and the system's reason:
// "<directory>: cannot open the installation folder (<reason>)".
bool CheckInstallationFolder(const std::string& directory, std::string& error);
// A pack or output folder that exists as something else than a folder:
// "<directory>: is a file, not a folder". A missing one is made later.
bool CheckOutputFolder(const std::string& directory, std::string& error);
// CheckOutputFolder, then the folder made with its parents, so that a path
// that cannot be one is named with the system's reason before any work:
// "<directory>: cannot create the folder (<reason>)".
bool MakeOutputFolder(const std::string& directory, std::string& error);
// A run that writes into the installation it reads, or reads an installation
// inside the folder it writes, is refused:
// "<output>: the output folder is inside the installation folder <installation>; choose another",
// "<installation>: the installation folder is inside the output folder <output>; choose another".
bool CheckSeparateFolders(const std::string& installation, const std::string& output, std::string& error);
// Whether `path` names `directory` or something below it, links and ".."
// resolved as far as the paths exist.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& directory);

// Fills the registry from `directory`, or from the embedded schemas.
bool LoadRegistry(const std::optional<std::filesystem::path>& directory, json_schema::Registry& registry,
                  std::string& error);

// The spool of a run, in "<directory>.spool" beside `directory`. Destroying
// it removes its files, then the spool directory when that is empty.
class SpoolBeside {
 public:
  static std::unique_ptr<SpoolBeside> Open(const std::filesystem::path& directory, std::string& error);
  ~SpoolBeside();
  convert::Spool& spool() { return *spool_; }
  const std::filesystem::path& directory() const { return directory_; }

 private:
  SpoolBeside() = default;
  std::filesystem::path directory_;
  std::unique_ptr<convert::Spool> spool_;
};

// The spool directory for `directory`: its absolute, lexically normal form
// (without a trailing separator) with ".spool" added to the last name.
std::filesystem::path SpoolDirectoryFor(const std::filesystem::path& directory);

// The sub-commands.
bool IsAssetCommand(std::string_view name);
int AssetCommand(Io& io, const Args& args);
int IdentifyCommand(Io& io, const std::string& directory);
int FootprintsCommand(Io& io, const std::string& directory);
int GuiTablesCommand(Io& io, const std::string& executable, const std::string& output);
int CabinetCommand(Io& io, const std::string& action, const Args& operands);
int PackCommand(Io& io, const Args& args);
int Import(Io& io, const Args& args);
int SaveCommand(Io& io, const Args& args);
int SaveInfoCommand(Io& io, const std::string& slot, bool objects);

}  // namespace vux::cli
