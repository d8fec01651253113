#pragma once
// Which Mirtavale release an installation or CD holds: the executable by its
// SHA-256 digest among the supported releases, the data revision by the
// build stamp at the start of the sprite archive header.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vux::convert {

class ByteSource;

enum class ExeBuild : std::int32_t { kDigital2002_10 = 0, kCd2002_08 = 1 };
enum class DataRevision : std::int32_t { kEu2002_08 = 0, kUk2002_08 = 1 };

struct KnownExe {
  std::string_view sha256;  // 64 lower-case hexadecimal digits
  ExeBuild build = ExeBuild::kDigital2002_10;
};

struct Source {
  ExeBuild exe_build = ExeBuild::kDigital2002_10;
  DataRevision data_revision = DataRevision::kEu2002_08;
  // Path -> SHA-256 digest of every file identified.
  std::map<std::string, std::string> files;
};

// "digital-2002-10" for build 0, "cd-2002-08" for any other value.
std::string_view Name(ExeBuild build);
// "eu-2002-08" for revision 0, "uk-2002-08" for any other value.
std::string_view Name(DataRevision revision);

// The supported executables, as the build was configured with them
// (VUX_SUPPORTED_EXES): at most four, the digital release first, then those
// of the CD. Empty without that file, so every executable is refused.
std::span<const KnownExe> SupportedExes();

// The build of the first row whose digest equals `sha256` exactly.
std::optional<ExeBuild> IdentifyExe(std::string_view sha256, std::span<const KnownExe> known);

// The revision named by the header's 20-byte build stamp (19 characters and
// a NUL); nothing for a short header, a misplaced NUL or an unknown stamp.
std::optional<DataRevision> IdentifyData(std::span<const std::uint8_t> header);

// `root` joined with `name` as it is spelled on disk (found without ASCII
// case); nothing when it is absent.
std::optional<std::filesystem::path> FindInstalledFile(const std::filesystem::path& root, std::string_view name);

// Identifies the source. `out` is reset first and filled only on success: the
// builds, and the digests of the executable (under its own spelling) and of
// "Data/Sprites/MVSprite.hdr" (read directly, or out of the CD's "data1.hdr").
// Errors:
//   "Mirtavale.exe not found under <root>"
//   "cannot read <file>"
//   "<file> is not a supported Mirtavale.exe (sha256 <digest>)"
//   "Data/Sprites/MVSprite.hdr (or a CD's data1.hdr) not found under <root>"
//   the cabinet's message when the header cannot be taken out of it
//   "<header> has an unrecognized build stamp"
bool IdentifySource(const ByteSource& source, Source& out, std::string& error, std::span<const KnownExe> known);

}  // namespace vux::convert
