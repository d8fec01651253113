/*
 * Supplies the Linux side of the platform calls: logging back ends, start and end of a headless
 * game, quit requests, file and time helpers, text formatting and memory mappings. Calls that need
 * the game or SDL go through the function pointers stored by SetGameHooks, and each pointer is
 * tested before use, so an unset hook turns its call into a no-op or a plain result. A headless
 * run also needs SetHeadlessDriver called before RunHeadlessGame. The ui namespaces at the end
 * mostly forward to the platform functions, so both share one implementation.
 */
#include "platform/services.h"

#include <SDL.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"
#include "base/mp3.h"
#include "base/text_format.h"
#include "game/context.h"
#include "game/game_parameters.h"

namespace vux::platform {
namespace {

GameHooks g_hooks;
int (*g_headless_driver)() = nullptr;
AudioOutputStats g_audio;
test::CallCounter g_mp3_scan("ui.mp3-scan");

// The duplicate stays open after the FILE it came from is closed, so the log can still write
// through it. A null file gives -1, the same value dup returns on failure.
std::int64_t DupDescriptor(std::FILE* file) { return file ? dup(fileno(file)) : -1; }

long RawWrite(std::int64_t descriptor, const void* bytes, std::size_t length) {
  return static_cast<long>(write(static_cast<int>(descriptor), bytes, length));
}

int LinePrefix(char* buffer, std::size_t size) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  // Nanoseconds are cut down to milliseconds, so 45678901 ns prints as 045. The result is the
  // length snprintf wanted, which can exceed size when the prefix was truncated.
  return std::snprintf(buffer, size, "[%02d:%02d:%02d.%03ld][%5lu] ", local.tm_hour, local.tm_min, local.tm_sec,
                       now.tv_nsec / 1000000, static_cast<unsigned long>(pthread_self()));
}

}  // namespace

void SetGameHooks(const GameHooks& hooks) { g_hooks = hooks; }
const GameHooks& GetGameHooks() { return g_hooks; }

void InitLogEmergency() {
  log::EmergencyBackend backend;
  backend.dup_descriptor = DupDescriptor;
  backend.raw_write = RawWrite;
  backend.line_prefix = LinePrefix;
  log::SetEmergencyBackend(backend);
}

void SetHeadlessDriver(int (*driver)()) { g_headless_driver = driver; }

// An argument of 0 makes SDL_WasInit return the mask of all initialised subsystems.
unsigned RunningSdlSubsystems() { return static_cast<unsigned>(SDL_WasInit(0)); }

int RunHeadlessGame(void*) {
  void* storage = std::malloc(sizeof(game::GameParameters));
  game::GameParameters* parameters =
      game::game_parameters::Construct(storage, "data/script/gameparameters.pis");
  game::GetContext().windowed = true;
  const bool created = g_hooks.create_windowless == nullptr || g_hooks.create_windowless();
  log::Write("platform-main: C++ WinMain in headless mode (no window)");
  // A missing create_windowless hook counts as success, but a failed one or a missing driver gives
  // 5. The result is kept in a variable because the game is torn down before it is returned.
  const int result = created && g_headless_driver != nullptr ? g_headless_driver() : 5;
  DestroyGame(parameters);
  return result;
}

// The destroy hook runs first, while the parameters still exist. The memory is released with free,
// so parameters must come from malloc, as in RunHeadlessGame; null skips everything but the hook.
void DestroyGame(game::GameParameters* parameters) {
  if (g_hooks.destroy != nullptr) g_hooks.destroy();
  if (parameters == nullptr) return;
  game::game_parameters::Destruct(parameters);
  parameters->~GameParameters();
  std::free(parameters);
}

// Repeated calls while suspended change nothing, so suspensions counts transitions: three calls in
// a row followed by one resume add 1, not 3.
void SuspendAudioOutput() {
  if (g_audio.suspended) return;
  g_audio.suspended = true;
  ++g_audio.suspensions;
  log::Write("audio output: suspended for a long frame");
}

void ResumeAudioOutput() {
  if (!g_audio.suspended) return;
  g_audio.suspended = false;
  log::Write("audio output: resumed");
}

AudioOutputStats GetAudioOutputStats() { return g_audio; }

// Runs atexit handlers and static destructors, but does not unwind the stack, so destructors of
// the callers' locals are skipped. RequestQuit merely hands its code to a hook and returns.
void Exit(int code) { std::exit(code); }

void RequestQuit(int code) {
  if (g_hooks.request_sdl_quit != nullptr) g_hooks.request_sdl_quit(code);
}

void PostGameWindowClose() {
  if (g_hooks.post_window_close != nullptr) g_hooks.post_window_close();
}

bool FileWriteAll(const char* path, const void* data, std::uint32_t length) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  // Skipping fwrite for length 0 lets data be null; the file is still created or emptied.
  const std::size_t written = length == 0 ? 0 : std::fwrite(data, 1, length, file);
  // Buffered bytes may reach the disk only in fclose, so a full disk can first show up here and
  // has to count as a failed write.
  const bool closed = std::fclose(file) == 0;
  return written == length && closed;
}

bool JpegWrite(const std::int32_t rect[4], const void* pixels, const char* path, int quality) {
  if (g_hooks.write_jpeg == nullptr) return false;
  // The rectangle holds left, top, right, bottom with the last two exclusive: {10, 20, 110, 70}
  // gives 100 by 50 pixels.
  return g_hooks.write_jpeg(path, pixels, rect[2] - rect[0], rect[3] - rect[1], quality);
}

bool MemoryReadable(const void* pointer, std::size_t size) {
  if (pointer == nullptr) return false;
  constexpr std::uintptr_t kPage = 4096;
  const auto start = reinterpret_cast<std::uintptr_t>(pointer);
  // Starts at the page holding the first byte, since msync demands an aligned address. For 0x1ff0
  // and size 0x20 it asks about pages 0x1000 and 0x2000. An unmapped page makes msync fail instead
  // of raising a signal.
  for (std::uintptr_t page = start & ~(kPage - 1); page < start + size; page += kPage) {
    if (msync(reinterpret_cast<void*>(page), kPage, MS_ASYNC) != 0) return false;
  }
  return true;
}

std::tm LocalTime(std::int32_t seconds_since_1970) {
  const std::time_t stamp = seconds_since_1970;
  std::tm local{};
  localtime_r(&stamp, &local);
  return local;
}

bool ScanMp3Length(mp3::Mp3Info& info, const std::string& directory, const std::string& name) {
  // Relaxed order is enough because the counter orders no other data.
  g_mp3_scan.calls.fetch_add(1, std::memory_order_relaxed);
  mp3::Init(info);
  return mp3::ScanFile(info, directory, name);
}

bool ModuleLoaded(const char16_t*) { return false; }

bool RedirectImport(const char* module, const char* function, void*, void** replaced) {
  // Clearing the output keeps a caller from using a stale pointer as the replaced function.
  if (replaced != nullptr) *replaced = nullptr;
  log::Write("import %s!%s: no Windows imports on this platform", module ? module : "", function ? function : "");
  return false;
}

int PrintTextV(char16_t* buffer, unsigned long capacity, const char16_t* format, va_list arguments) {
  return wide_format::FormatUnbounded(buffer, capacity, format, arguments);
}

int PrintText(char16_t* buffer, unsigned long capacity, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = PrintTextV(buffer, capacity, format, arguments);
  va_end(arguments);
  return result;
}

int PrintNarrowV(char* buffer, unsigned long capacity, const char* format, va_list arguments) {
  return wide_format::FormatUnboundedNarrow(buffer, capacity, format, arguments);
}

int PrintNarrow(char* buffer, unsigned long capacity, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = PrintNarrowV(buffer, capacity, format, arguments);
  va_end(arguments);
  return result;
}

double ParseNumber(const char16_t* text, const char16_t** end) { return wide_format::ParseDouble(text, end); }

}  // namespace vux::platform

namespace vux::ui {

// An anonymous mapping: its pages come zeroed from the kernel when first
// touched, and large ones ask for huge pages, since faulting in 64 MiB of
// small pages costs more than baking the island into them.
struct MemoryMapping {
  std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
};

MemoryMapping* CreateMemoryMapping(std::uint32_t size) {
  auto* mapping = new (std::nothrow) MemoryMapping;
  // Size 0 yields a mapping with null bytes, because mmap rejects a zero length. A null return
  // therefore means that an allocation failed.
  if (mapping == nullptr || size == 0) return mapping;
  void* bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (bytes == MAP_FAILED) {
    delete mapping;
    return nullptr;
  }
#ifdef MADV_HUGEPAGE
  constexpr std::uint32_t kHugePageWorth = 8u << 20;
  // The advice is optional: its result is ignored, as the mapping works with small pages too.
  if (size >= kHugePageWorth) madvise(bytes, size, MADV_HUGEPAGE);
#endif
  mapping->bytes = static_cast<std::uint8_t*>(bytes);
  mapping->size = size;
  return mapping;
}

void* MapMemoryView(MemoryMapping* mapping, std::uint32_t, std::uint32_t offset, std::uint32_t length) {
  if (mapping == nullptr) return nullptr;
  const std::size_t size = mapping->size;
  // Testing offset first keeps the unsigned subtraction from wrapping. With size 100, offset 60
  // and length 50, the 40 bytes left are too few and the view is refused.
  if (offset > size || size - offset < length) return nullptr;
  return mapping->bytes + offset;
}

// A view is just a pointer into the mapping, so there is nothing to release. It becomes invalid
// once CloseMemoryMapping unmaps the whole block.
void UnmapMemoryView(void*) {}

void CloseMemoryMapping(MemoryMapping* mapping) {
  if (mapping != nullptr && mapping->bytes != nullptr) munmap(mapping->bytes, mapping->size);
  delete mapping;
}

}  // namespace vux::ui

namespace vux::ui::host {
void RequestQuit(int code) { platform::RequestQuit(code); }
}  // namespace vux::ui::host

namespace vux::ui::host_text {

int Print(char16_t* buffer, unsigned long capacity, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // Variable arguments cannot be passed on to another variadic function, so this calls the va_list
  // form.
  const int result = platform::PrintTextV(buffer, capacity, format, arguments);
  va_end(arguments);
  return result;
}

int PrintNarrow(char* buffer, unsigned long capacity, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = platform::PrintNarrowV(buffer, capacity, format, arguments);
  va_end(arguments);
  return result;
}

double ParseNumber(const char16_t* text, const char16_t** end) { return platform::ParseNumber(text, end); }

}  // namespace vux::ui::host_text
