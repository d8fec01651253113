#pragma once
// The sound bank: every ".wav" of the mod layer's and the pack's "sounds"
// folders, found once, looked up by name without ASCII case, read on first
// use, kept while channels use it and dropped after 5 s without use.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vux::audio {

// Sets the sound directories from the game directory: the mod layer's
// "sounds", then the selected pack's "sounds". Logs "samples: backend SDL3 WAV
// / pack bank" and "samples: 3D backend SDL3 stereo spatializer". Returns true.
bool ConfigureSamples(const std::u16string& game_directory);
// The directories ConfigureSamples set, mod layer first, and the pack's alone.
const std::vector<std::filesystem::path>& SoundDirectories();
const std::filesystem::path& PackSoundsDirectory();

struct SoundBankEntry {
  std::string name;  // file name with extension, ASCII letters upper-cased
  std::filesystem::path path;
  std::int32_t size = 0;  // bytes; files of 2^31 bytes or more are refused
  std::vector<std::uint8_t> cached;
  float idle = 0;
  std::int32_t users = 0;
};

class SoundBank {
 public:
  // Lists the ".wav" files (extension in any case) of the directories in
  // order; a name already taken by an earlier directory is skipped. A
  // missing directory is skipped. False, with the bank closed and Error()
  // saying why, when no file is found, a file is empty, unsizeable or larger
  // than os::kSoundLimit, or a listing fails. A ".wav" entry that is not a
  // regular file, and a wave whose layout the decoder would refuse, are
  // reported (file_message::ReportPassedOver); the wave stays in the bank.
  bool Open(std::span<const std::filesystem::path> directories);
  bool Open(const std::filesystem::path& directory);
  void Close();
  const SoundBankEntry* Find(const char* name) const;
  // The entry's bytes (read on first use) and one more user; null and size 0
  // when absent or unreadable.
  const std::uint8_t* Get(const char* name, std::uint32_t& size);
  void Release(const char* name);
  // Frees the bytes of entries idle for more than 5 s.
  void Update(float seconds);
  std::int64_t CachedBytes() const;
  std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }
  // Why the last Open failed: the file or directory and the reason.
  const std::string& Error() const { return error_; }

 private:
  SoundBankEntry* FindMutable(const char* name);
  std::vector<SoundBankEntry> entries_;
  std::map<std::string, std::size_t> index_;
  std::string error_;
};

// The sound object's handle to its bank; mirrors the entry count and the
// cached total after every open, fetch and update.
struct SoundBankRecord {
  std::int32_t entries = 0;
  std::int64_t cached_bytes = 0;
  std::unique_ptr<SoundBank> bank;

  // Zeroes the record and opens its bank (LoadHeader).
  void Construct();
  // Opens the bank over the sound directories; ends the game with "samples:
  // cannot read the converted .wav files in <pack sounds> (<the bank's
  // Error()>)" when it cannot.
  void LoadHeader();
  const std::uint8_t* GetSample(const char* name, unsigned* size);
  bool HasSample(const char* name) const;
  void ReleaseSample(const char* name);
  void Update(float seconds);
  void Destruct();

 private:
  void Mirror();
};

}  // namespace vux::audio
