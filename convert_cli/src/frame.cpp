/*
 * Chooses a command from the first argument and the number of arguments, runs it and returns its
 * exit code, and supplies the checks and output helpers that commands share. RunVuxConvert creates
 * the Io passed down through the run, and Dispatch stores the command's name in it so that the
 * exception handlers can say where a failure arose. Expected failures travel as a false result
 * with an error string, which the command hands to Fail. The folder checks belong before
 * SpoolBeside::Open, because the spool directory is placed beside the folder being written.
 */
#include "frame.h"

#include <dirent.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#include "content/embedded_schemas.h"
#include "convert/spool.h"
#include "convert_cli/vux_convert.h"
#include "usage.h"

namespace vux::cli {

namespace fs = std::filesystem;

int Fail(Io& io, const std::string& message) {
  std::fprintf(io.err, "error: %s\n", message.c_str());
  return kExitFailed;
}

int Usage(Io& io) {
  std::fputs(kUsage, io.err);
  return kExitUsage;
}

void Report(Io& io, const char* format, ...) {
  va_list list;
  va_start(list, format);
  std::vfprintf(io.out, format, list);
  va_end(list);
}

bool ReadOptionPairs(const Args& args, std::size_t first, const std::set<std::string_view>& allowed,
                     std::map<std::string, std::string>& options) {
  // The size is compared first because the subtraction is unsigned: with fewer than `first`
  // arguments it would wrap to a huge number.
  if (args.size() < first || (args.size() - first) % 2 != 0) return false;
  for (std::size_t i = first; i < args.size(); i += 2) {
    if (allowed.count(args[i]) == 0) return false;
    // Whatever follows a name is its value, even if it looks like an option: "--jobs --filter"
    // stores "--filter" under "--jobs".
    options[args[i]] = args[i + 1];
  }
  return true;
}

bool ParseJobs(const std::string& text, int& jobs) {
  // Four digits keep the value at 9999 or below, so the sum cannot overflow. Leading zeros count
  // as digits: "0012" gives 12, "00012" is refused, and "0000" fails the test for at least 1.
  if (text.empty() || text.size() > 4) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1) return false;
  jobs = value;
  return true;
}

bool CheckInstallationFolder(const std::string& directory, std::string& error) {
  // Opening the folder, rather than asking whether it exists, also catches a plain file and a
  // folder the user may not read.
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) {
    error = directory + ": cannot open the installation folder (" + std::strerror(errno) + ")";
    return false;
  }
  ::closedir(dir);
  return true;
}

bool CheckOutputFolder(const std::string& directory, std::string& error) {
  std::error_code ec;
  const fs::file_status status = fs::status(directory, ec);
  // A path whose status cannot be read passes as well as a missing one; the error then appears
  // when the folder is made.
  if (fs::exists(status) && !fs::is_directory(status)) {
    error = directory + ": is a file, not a folder";
    return false;
  }
  return true;
}

bool MakeOutputFolder(const std::string& directory, std::string& error) {
  if (!CheckOutputFolder(directory, error)) return false;
  std::error_code ec;
  fs::create_directories(directory, ec);
  if (ec) {
    error = directory + ": cannot create the folder (" + ec.message() + ")";
    return false;
  }
  return true;
}

bool IsInside(const fs::path& path, const fs::path& directory) {
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(fs::absolute(path), ec);
  if (ec) return false;
  const fs::path root = fs::weakly_canonical(fs::absolute(directory), ec);
  if (ec) return false;
  // Compares whole path components, not text. For the directory /a/b, the path /a/b/c gives "c"
  // and /a/b itself gives ".", both inside, while /a/bc gives "../bc" and is outside.
  const fs::path relative = target.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

bool CheckSeparateFolders(const std::string& installation, const std::string& output, std::string& error) {
  // The same folder given twice is caught by this first test, since IsInside counts a folder as
  // inside itself.
  if (IsInside(output, installation)) {
    error = output + ": the output folder is inside the installation folder " + installation + "; choose another";
    return false;
  }
  if (IsInside(installation, output)) {
    error = installation + ": the installation folder is inside the output folder " + output + "; choose another";
    return false;
  }
  return true;
}

int DefaultJobs() {
  // The library may return 0 when the number of threads is unknown, which becomes 1 below.
  const unsigned threads = std::thread::hardware_concurrency();
  return threads > 1 ? static_cast<int>(threads) : 1;
}

// A given directory replaces the embedded schemas; if it fails to load, there is no fallback to
// them.
bool LoadRegistry(const std::optional<fs::path>& directory, json_schema::Registry& registry, std::string& error) {
  if (directory) return formats::LoadSchemaDirectory(*directory, registry, error);
  return formats::LoadEmbeddedSchemas(registry, error);
}

fs::path SpoolDirectoryFor(const fs::path& directory) {
  fs::path path = fs::absolute(directory).lexically_normal();
  // A trailing separator leaves the last name empty. For "/x/packs/base/" this step gives
  // "/x/packs/base" and so "/x/packs/base.spool"; without it the result would be
  // "/x/packs/base/.spool", inside the output folder.
  if (path.filename().empty()) path = path.parent_path();
  return path.parent_path() / (path.filename().string() + ".spool");
}

std::unique_ptr<SpoolBeside> SpoolBeside::Open(const fs::path& directory, std::string& error) {
  std::unique_ptr<SpoolBeside> beside(new SpoolBeside());
  // Set before the spool is opened, so that on failure the destructor knows which directory to try
  // to remove.
  beside->directory_ = SpoolDirectoryFor(directory);
  beside->spool_ = convert::OpenDirectorySpool(beside->directory_, error);
  if (!beside->spool_) return nullptr;
  return beside;
}

SpoolBeside::~SpoolBeside() {
  // Members are destroyed only after this body, so the spool is released by hand first; otherwise
  // its files could still be in the directory when it is to be removed.
  spool_.reset();
  std::error_code ignored;
  fs::remove(directory_, ignored);  // only when empty; a failure changes nothing
}

namespace {

// A known command with the wrong number of arguments matches no line and falls through to the
// usage text. The stage is set before any command runs, so an escaping exception can be tied to
// it.
int Dispatch(Io& io, const Args& args) {
  const std::size_t n = args.size();
  if (n == 0) return Usage(io);
  const std::string& command = args[0];
  io.stage = command;
  if (n >= 3 && IsAssetCommand(command)) return AssetCommand(io, args);
  if (n == 3 && command == "cabinet" && (args[1] == "list" || args[1] == "verify")) {
    return CabinetCommand(io, args[1], {args[2]});
  }
  if (n == 3 && command == "gui-tables") return GuiTablesCommand(io, args[1], args[2]);
  if (n == 2 && command == "identify") return IdentifyCommand(io, args[1]);
  if (n == 2 && command == "footprints") return FootprintsCommand(io, args[1]);
  if (n == 2 && command == "gui-tables") return GuiTablesCommand(io, args[1], "");
  if (n == 5 && command == "cabinet" && args[1] == "extract") {
    return CabinetCommand(io, "extract", {args[2], args[3], args[4]});
  }
  if (n >= 3 && command == "import") return Import(io, args);
  if (n >= 3 && command == "pack") return PackCommand(io, args);
  if (n >= 4 && command == "save") return SaveCommand(io, args);
  if (n == 3 && command == "save-info" && args[2] == "--objects") return SaveInfoCommand(io, args[1], true);
  if (n == 2 && command == "save-info") return SaveInfoCommand(io, args[1], false);
  return Usage(io);
}

}  // namespace

int RunVuxConvert(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  // Declared outside the try block so that the handlers can still read the stage.
  Io io{out, err, {}};
  try {
    return Dispatch(io, args);
  } catch (const std::exception& e) {
    return Fail(io, io.stage + ": " + e.what());
  } catch (...) {
    return Fail(io, io.stage + ": unexpected failure");
  }
}

}  // namespace vux::cli
