#pragma once
// The platform layer's small services: the log's emergency backend, the
// headless run, quit and exit requests, whole-file writes, memory probes and
// blocks, local time, MP3 length scans, text formatting entry points, the
// bookkeeping of audio-output suspension, and the fixed answers to requests
// that only make sense on another desktop system.
//
// What the window host, the game API and the renderer provide is reached
// through the hooks below; each stays unset until that part of the game exists.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace vux::game { struct GameParameters; class Game; }
namespace vux::mp3 { struct Mp3Info; }

namespace vux::platform {

// ---- Hooks filled by the parts of the game above this layer -----------------

struct GameHooks {
  // Creates the game without a window (game_api::Create); false on failure.
  bool (*create_windowless)() = nullptr;
  // Destroys the game (game_api::Destroy).
  void (*destroy)() = nullptr;
  // Ends the frame loop after the current frame.
  void (*request_sdl_quit)(int code) = nullptr;
  // Posts a close request to the game window.
  void (*post_window_close)() = nullptr;
  // Writes 24-bit BGR pixels as a JPEG file.
  bool (*write_jpeg)(const char* path, const void* pixels, int width, int height, int quality) = nullptr;
  // The two creation phases of the windowed game (game_api::BeginCreate and
  // FinishCreate); the intro movie plays between them.
  void (*begin_create)(void* host, void* window) = nullptr;
  game::Game* (*finish_create)() = nullptr;
  // The game's part of the mouse confinement rule: the in-world state is
  // current with a world, no load pending, not paused by the player, and no
  // "InGameOptions" dialog open.
  bool (*confine_mouse_now)() = nullptr;
};
void SetGameHooks(const GameHooks& hooks);
const GameHooks& GetGameHooks();

// ---- Log ----------------------------------------------------------------------

// Installs the emergency backend: a dup of the log file's descriptor, raw
// write(), and the prefix "[hh:mm:ss.mmm][thread] ". Call before the log opens.
void InitLogEmergency();

// ---- Headless run -------------------------------------------------------------

void SetHeadlessDriver(int (*driver)());
// The mask of SDL subsystems that run now (SDL_WasInit(0)), for run summaries.
unsigned RunningSdlSubsystems();
// Creates the game parameters and the windowless game, logs "platform-main:
// C++ WinMain in headless mode (no window)", returns the driver's result (5
// without a driver, or when the game cannot be created), then destroys both.
int RunHeadlessGame(void* instance);
// Destroys the game through the hook, then destructs and frees `parameters`.
void DestroyGame(game::GameParameters* parameters);

// ---- Audio output bookkeeping (no device is touched) ------------------------

struct AudioOutputStats {
  std::int32_t suspensions = 0;
  bool suspended = false;
};
// When not suspended: counts one suspension and logs "audio output:
// suspended for a long frame".
void SuspendAudioOutput();
// When suspended: logs "audio output: resumed".
void ResumeAudioOutput();
AudioOutputStats GetAudioOutputStats();

// ---- Ending ---------------------------------------------------------------------

// exit(code): the exit handlers run.
[[noreturn]] void Exit(int code);
// Forwards to the frame loop's quit request; nothing before the loop exists.
void RequestQuit(int code);
void PostGameWindowClose();

// ---- Files and memory ---------------------------------------------------------

// Writes the bytes to `path` (mode "wb"); true only when every byte was written.
bool FileWriteAll(const char* path, const void* data, std::uint32_t length);
// The pixels of rect (left, top, right, bottom) as a JPEG; false without a writer.
bool JpegWrite(const std::int32_t rect[4], const void* pixels, const char* path, int quality);
// False for null; else probes every 4096-byte page of [pointer, pointer + size)
// with msync. Size 0 gives true.
bool MemoryReadable(const void* pointer, std::size_t size);

// ---- Time, music, foreign requests --------------------------------------------

std::tm LocalTime(std::int32_t seconds_since_1970);
// Counts a call on "ui.mp3-scan", resets `info` and scans the file.
bool ScanMp3Length(mp3::Mp3Info& info, const std::string& directory, const std::string& name);
// Always false: no Windows modules here.
bool ModuleLoaded(const char16_t* module);
// Sets `*replaced` (when given) to null, logs "import <module>!<function>: no
// Windows imports on this platform" and returns false.
bool RedirectImport(const char* module, const char* function, void* replacement, void** replaced);

// ---- Text ----------------------------------------------------------------------

int PrintTextV(char16_t* buffer, unsigned long capacity, const char16_t* format, va_list arguments);
int PrintText(char16_t* buffer, unsigned long capacity, const char16_t* format, ...);
int PrintNarrowV(char* buffer, unsigned long capacity, const char* format, va_list arguments);
int PrintNarrow(char* buffer, unsigned long capacity, const char* format, ...);
double ParseNumber(const char16_t* text, const char16_t** end);

}  // namespace vux::platform

namespace vux::ui {

// A zero-filled block that stands in for a file mapping.
struct MemoryMapping;
MemoryMapping* CreateMemoryMapping(std::uint32_t size);
// The block's address plus `offset`; null when offset > size or
// size - offset < length. `access` is ignored.
void* MapMemoryView(MemoryMapping* mapping, std::uint32_t access, std::uint32_t offset, std::uint32_t length);
void UnmapMemoryView(void* view);
// Frees the block; null does nothing.
void CloseMemoryMapping(MemoryMapping* mapping);

}  // namespace vux::ui

namespace vux::ui::host {
void RequestQuit(int code);
}  // namespace vux::ui::host

namespace vux::ui::host_text {
int Print(char16_t* buffer, unsigned long capacity, const char16_t* format, ...);
int PrintNarrow(char* buffer, unsigned long capacity, const char* format, ...);
double ParseNumber(const char16_t* text, const char16_t** end);
}  // namespace vux::ui::host_text
