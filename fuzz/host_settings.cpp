// Fuzzes the settings readers over arbitrary INI bytes: the player's options
// store ("Mirtavale.ini"), the start-up settings and the start-up
// configuration ("zandrovia.ini"). Nothing may fault, the playlist stays
// capped, and what the store saves must read back to the same options.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/codepage.h"
#include "host/config.h"
#include "host/settings_store.h"
#include "host/start_settings.h"

namespace {

namespace fs = std::filesystem;

// The directory is made once, when the static is first initialised. Its name carries the process
// id, so fuzzers running side by side do not overwrite each other's files.
const fs::path& Scratch() {
  static const fs::path directory = [] {
    fs::path path = fs::temp_directory_path() / ("vux-fuzz-settings-" + std::to_string(getpid()));
    fs::create_directories(path);
    return path;
  }();
  return directory;
}

// Truncation matters because the same two files are rewritten for each input: without it a short
// input would keep the tail of a longer one. The stream closes on return, before any loader opens
// the file.
void Put(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vux::game::Settings settings;
  vux::game::settings_store::ReadText(settings, text);
  Check(settings.tracks.size() <= static_cast<std::size_t>(vux::game::settings_store::kMaxPlaylistTracks));

  if (settings.loaded) {
    const std::string saved = vux::game::settings_store::SaveText(settings);
    vux::game::Settings again;
    vux::game::settings_store::ReadText(again, saved);
    // For the tracks and dialog positions only the number of entries is compared, not their
    // contents.
    Check(again.loaded == 1 && again.language == settings.language && again.res_width == settings.res_width &&
          again.res_height == settings.res_height && again.tracks.size() == settings.tracks.size() &&
          again.dialog_positions.size() == settings.dialog_positions.size());
  }

  Put(Scratch() / "zandrovia.ini", text);
  Put(Scratch() / "Mirtavale.ini", text);
  // Nothing here creates "packs/base" under the scratch directory, and the language must come out
  // as 0 whatever the text asks for.
  const vux::game::start_settings::Values values =
      vux::game::start_settings::Load(Scratch(), Scratch() / "packs" / "base");
  Check(values.scale >= 1 && values.scale <= 4 && values.language == 0);
  // This loader returns nothing that is used here. Its result is read back through Get(), where
  // the scale must again lie in 1 to 4.
  vux::config::Load(vux::code_page::Utf8ToUtf16(Scratch().string()));
  Check(vux::config::Get()->scale >= 1 && vux::config::Get()->scale <= 4);
  return 0;
}
