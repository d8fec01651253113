/*
 * Finds the .wav files in the configured sound directories, indexes them by upper-case file name
 * and hands out their bytes on demand. ConfigureSamples has to set the directories before
 * SoundBankRecord opens its SoundBank over them; opening checks sizes and layouts but caches no
 * bytes. Get loads a file into its entry and counts a user, Release takes that user away, and
 * Update frees the bytes after a spell without users. The record wraps the bank and mirrors its
 * totals into plain fields.
 */
#include "audio/sound_bank.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "base/ascii.h"
#include "base/file_message.h"
#include "base/log.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "audio/wave.h"
#include "game/fatal_error.h"

namespace vux::audio {
namespace {

namespace fs = std::filesystem;

constexpr float kIdleSeconds = 5.0f;

// The order of `list` is the order of precedence, because a scan keeps the first file it meets
// under a name. `pack` is kept apart for the fatal error text.
struct Directories {
  std::vector<fs::path> list;
  fs::path pack;
};

Directories& TheDirectories() {
  // Allocated once and not deleted, so references handed out stay valid even while other statics
  // are being destroyed.
  static auto* directories = new Directories;
  return *directories;
}

// Reports a wave whose layout the decoder would refuse: it stays in the
// bank and is refused when played, as before, but the player learns of it.
void CheckWave(const fs::path& path, std::uint64_t size) {
  std::string error;
  std::FILE* file = os::OpenRegularFile(path, os::kSoundLimit, error);
  if (file == nullptr) return;  // the scan has said why
  // pread takes its own offset, so the checker may read in any order without moving a file
  // position. A short read counts as a failure.
  const WaveReader read = [file](std::uint64_t offset, std::span<std::uint8_t> out) {
    return ::pread(::fileno(file), out.data(), out.size(), static_cast<off_t>(offset)) ==
           static_cast<ssize_t>(out.size());
  };
  if (!CheckWaveLayout(size, read, error)) file_message::ReportPassedOver(file_message::Value(path, error));
  std::fclose(file);
}

// Appends the directory's ".wav" files whose names are not taken yet; false,
// with `error` naming the file or directory, on a listing error or an empty,
// unsizeable or too large file. Entries that are not regular files are
// reported and left out.
bool ScanDirectory(const fs::path& directory, std::vector<SoundBankEntry>& entries,
                   std::map<std::string, std::size_t>& taken, std::string& error) {
  std::error_code ec;
  // A missing directory is no error: a pack without a mod layer simply adds nothing.
  if (!fs::is_directory(directory, ec)) return true;
  fs::directory_iterator it(directory, ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    if (ascii::ToUpper(entry.path().extension().string()) != ".WAV") continue;
    const bool regular = entry.is_regular_file(ec);  // follows symbolic links
    if (ec) break;
    if (!regular) {
      file_message::ReportPassedOver(file_message::CannotOpen(entry.path(), "not a regular file"));
      continue;
    }
    std::string name = ascii::ToUpper(entry.path().filename().string());
    // Tested before the size, so a file hidden by an earlier directory cannot fail the scan even
    // if it is empty or too large.
    if (taken.count(name) != 0) continue;
    const std::uintmax_t size = fs::file_size(entry.path(), ec);
    if (ec) break;
    if (size == 0 || size > os::kSoundLimit) {
      error = file_message::CannotOpen(entry.path(), size == 0 ? std::string("empty")
                                                               : "larger than " + std::to_string(os::kSoundLimit) +
                                                                     " bytes");
      return false;
    }
    CheckWave(entry.path(), size);
    // Must come before the next line, which moves `name` away. Only the keys of `taken` are
    // consulted.
    taken.emplace(name, 0);
    entries.push_back(SoundBankEntry{std::move(name), entry.path(), static_cast<std::int32_t>(size), {}, 0, 0});
  }
  // Errors from opening, stepping and both breaks above all arrive here through `ec`.
  if (!ec) return true;
  error = file_message::CannotRead(directory, ec.message());
  return false;
}

// Fills the cache from disk and takes the size from the bytes really read, since the file may have
// changed after the scan. An empty `cached` means "not loaded", so a file that reads as empty has
// to count as a failure.
bool ReadEntry(SoundBankEntry& entry) {
  std::string error;
  if (os::ReadRegularFile(entry.path, os::kSoundLimit, entry.cached, error) && !entry.cached.empty()) {
    entry.size = static_cast<std::int32_t>(entry.cached.size());
    return true;
  }
  // Swapping with a temporary gives the memory back; clear() would keep the capacity.
  std::vector<std::uint8_t>().swap(entry.cached);
  log::Write("samples: %s", error.empty() ? file_message::Value(entry.path, "empty").c_str() : error.c_str());
  return false;
}

}  // namespace

bool ConfigureSamples(const std::u16string& game_directory) {
  const fs::path pack = os::PathFromUtf16(game_directory) / pack_path::Selected();
  Directories& directories = TheDirectories();
  directories.pack = pack / "sounds";
  // The mod layer comes first, so its CLICK.WAV replaces the pack's click.wav.
  directories.list = {pack_path::ModLayer(pack) / "sounds", directories.pack};
  log::Write("samples: backend SDL3 WAV / pack bank");
  log::Write("samples: 3D backend SDL3 stereo spatializer");
  return true;
}

const std::vector<fs::path>& SoundDirectories() { return TheDirectories().list; }
const fs::path& PackSoundsDirectory() { return TheDirectories().pack; }

// Closes the old contents first, so a failed Open leaves an empty bank and the reason in error_.
// The new entries are collected locally and moved in only when each directory has been scanned.
bool SoundBank::Open(std::span<const fs::path> directories) {
  Close();
  std::vector<SoundBankEntry> entries;
  std::map<std::string, std::size_t> taken;
  error_.clear();
  for (const fs::path& directory : directories) {
    if (!ScanDirectory(directory, entries, taken, error_)) return false;
  }
  if (entries.empty()) {
    error_ = "no .wav file";
    return false;
  }
  std::sort(entries.begin(), entries.end(), [](const SoundBankEntry& a, const SoundBankEntry& b) { return a.name < b.name; });
  entries_ = std::move(entries);
  // The index stores positions, so it can only be built after the sort.
  for (std::size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].name] = i;
  return true;
}

bool SoundBank::Open(const fs::path& directory) { return Open(std::span<const fs::path>(&directory, 1)); }

// Drops the cached bytes whatever the user counts say, so pointers obtained from Get end here.
void SoundBank::Close() {
  entries_.clear();
  index_.clear();
}

// Ignores ASCII case but needs the extension: "hum.wav" finds HUM.WAV, "hum" finds nothing.
SoundBankEntry* SoundBank::FindMutable(const char* name) {
  if (!name) return nullptr;
  const auto it = index_.find(ascii::ToUpper(name));
  return it == index_.end() ? nullptr : &entries_[it->second];
}

const SoundBankEntry* SoundBank::Find(const char* name) const {
  return const_cast<SoundBank*>(this)->FindMutable(name);
}

// Each successful call adds one user and needs one Release; until then Update leaves the bytes in
// place. A failed call returns null with size 0, adds no user, and the next call tries the file
// again.
const std::uint8_t* SoundBank::Get(const char* name, std::uint32_t& size) {
  size = 0;
  SoundBankEntry* entry = FindMutable(name);
  if (!entry) return nullptr;
  if (entry->cached.empty() && !ReadEntry(*entry)) return nullptr;
  entry->users += 1;
  size = static_cast<std::uint32_t>(entry->size);
  return entry->cached.data();
}

void SoundBank::Release(const char* name) {
  SoundBankEntry* entry = FindMutable(name);
  if (!entry || entry->users <= 0) return;
  // The idle time starts from zero when the last user leaves, not when the bytes were loaded.
  if (entry->users == 1) entry->idle = 0;
  entry->users -= 1;
}

void SoundBank::Update(float seconds) {
  for (SoundBankEntry& entry : entries_) {
    if (entry.cached.empty() || entry.users > 0) continue;
    entry.idle += seconds;
    // The limit itself is still kept: with steps of 0.5 s the tenth reaches 5.0 and stays, the
    // eleventh frees the bytes.
    if (entry.idle > kIdleSeconds) std::vector<std::uint8_t>().swap(entry.cached);
  }
}

std::int64_t SoundBank::CachedBytes() const {
  std::int64_t total = 0;
  for (const SoundBankEntry& entry : entries_) total += static_cast<std::int64_t>(entry.cached.size());
  return total;
}

void SoundBankRecord::Construct() {
  entries = 0;
  cached_bytes = 0;
  bank.reset();
  LoadHeader();
}

// Also serves to rescan: an existing bank is reused, and its Open discards the old entries and
// cache.
void SoundBankRecord::LoadHeader() {
  if (!bank) bank = std::make_unique<SoundBank>();
  if (!bank->Open(SoundDirectories())) {
    game::FatalError("samples: cannot read the converted .wav files in %s (%s)", PackSoundsDirectory().string().c_str(),
                     bank->Error().c_str());
  }
  Mirror();
}

const std::uint8_t* SoundBankRecord::GetSample(const char* name, unsigned* size) {
  std::uint32_t got = 0;
  const std::uint8_t* bytes = bank ? bank->Get(name, got) : nullptr;
  if (size) *size = got;
  Mirror();
  return bytes;
}

bool SoundBankRecord::HasSample(const char* name) const { return bank && bank->Find(name) != nullptr; }

// Needs no Mirror: a release changes only the user count, and bytes are freed later in Update.
void SoundBankRecord::ReleaseSample(const char* name) {
  if (bank) bank->Release(name);
}

void SoundBankRecord::Update(float seconds) {
  if (!bank) return;
  bank->Update(seconds);
  Mirror();
}

void SoundBankRecord::Destruct() {
  bank.reset();
  entries = 0;
  cached_bytes = 0;
}

void SoundBankRecord::Mirror() {
  entries = bank ? bank->Count() : 0;
  cached_bytes = bank ? bank->CachedBytes() : 0;
}

}  // namespace vux::audio
