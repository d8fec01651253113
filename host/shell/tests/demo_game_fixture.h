#pragma once
// A converter fixture installation imported into <game dir>/packs/base, as
// scripts/run.sh does with vux-convert-demo, and the options file that lists
// the demo's own two tracks.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/pack_path.h"
#include "base/sha256.h"
#include "content_testsupport/save_schemas.h"
#include "convert/byte_source.h"
#include "convert/identify.h"
#include "convert/import.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_exe.h"
#include "convert_testsupport/fixture_install.h"
#include "testsupport/temp_dir.h"

namespace vux::game::testing {

inline bool ImportInstallation(const testsupport::FixtureInstall& install, const std::filesystem::path& game_dir) {
  convert::MemorySource source;
  for (const auto& [path, bytes] : install.files) source.Add(path, bytes);
  const std::string digest = sha256::Hex(testsupport::FixtureExecutable());
  const convert::KnownExe known[] = {{digest, convert::ExeBuild::kDigital2002_10}};
  convert::ImportOptions options;
  options.known_exes = known;
  std::unique_ptr<convert::PackSink> sink = convert::OpenDirectorySink(game_dir / pack_path::Selected());
  std::string error;
  const bool ok = convert::ImportPack(source, *sink, testsupport::EmbeddedSchemas(), options, error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

// The default playlist names the original soundtrack, which a windowed run
// requires; the demo's settings list the demo's own two tracks instead.
inline void WriteDemoSettings(const std::filesystem::path& game_dir) {
  testsupport::WriteFile(game_dir / "Mirtavale.ini",
                         "[Mirta Vale Options]\r\nVersion=1\r\n[Sound]\r\nPlayListCount=2\r\n"
                         "PlayListTrack0=track01.mp3\r\nPlayListDirectory0=packs/base/music/\r\nPlayListAttribute0=0\r\n"
                         "PlayListTrack1=beach_party.mp3\r\nPlayListDirectory1=packs/base/music/\r\n"
                         "PlayListAttribute1=1\r\n");
}

}  // namespace vux::game::testing
