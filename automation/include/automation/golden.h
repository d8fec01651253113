#pragma once
// Golden screenshots and the harness's PNG writer. "expect-shot <name>
// [tolerance] [max-percent]" waits for the next presented frame, writes it to
// "captures/<name>.png" and compares it with "golden/<name>.png" (recorded
// instead when "VUX_UPDATE_GOLDEN" begins with '1'); a failed comparison
// writes "captures/<name>_diff.png". Shot names are plain file names:
// empty names, '/', '\', "..", control and non-ASCII bytes are refused.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vux::test {

// Start-up: the game directory's "golden\" and the captures directory
// (UTF-16, ending in a separator); reads "VUX_UPDATE_GOLDEN".
void InitGolden(const std::u16string& game_directory, const std::u16string& captures_directory);
// The blocking "expect-shot": 0 keeps the script waiting, else go on.
int StepExpectShot(const std::vector<std::string>& args);
bool GoldenShotPending();
// The frame being presented (RGB555 words, `pitch` in pixels), null when
// there is no back buffer.
void OnPresentGolden(const std::uint16_t* pixels, int width, int height, int pitch);
// False (with "autotest: FAILED <command> <name>: not a plain file name")
// for a name that may not become a file name; logs that line itself.
bool CheckShotName(std::string_view command, std::string_view name);

// The PNG file of an RGB555 picture (bit 15 ignored): 8-bit RGB, stored
// zlib blocks. True when every byte was written; no folder is created.
bool WritePngRgb555(const char* path, const std::uint16_t* pixels, int width, int height, int pitch);
// The same for 0x00RRGGBB pixels (the difference image).
bool WritePngXrgb8888(const char* path, const std::uint32_t* pixels, int width, int height, int pitch);
// The file's bytes for RGB rows: each row is `3 * width` bytes.
std::vector<std::uint8_t> EncodePngRgb(const std::vector<std::uint8_t>& rgb, int width, int height);
// The zlib stream of stored blocks (at most 65535 bytes each) over `raw`.
std::vector<std::uint8_t> StoredZlib(const std::vector<std::uint8_t>& raw);

}  // namespace vux::test
