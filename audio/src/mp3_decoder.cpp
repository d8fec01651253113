/*
 * Decodes MP3 data from a file or from memory into interleaved float samples through mpg123. Both
 * open calls drop the previous stream, make a handle limited to float output and finish in Begin,
 * which scans the stream and fixes its rate and channel count. ReadFrames and Seek then work in
 * frames, one sample per channel, and do nothing useful until an open has succeeded. A failed open
 * ends closed, so the object can be opened again.
 */
#include "audio/mp3_decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "base/os.h"

namespace vux::audio {
namespace {

mpg123_handle* H(void* handle) { return static_cast<mpg123_handle*>(handle); }

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

// Hands mpg123 the next bytes and returns 0 at the end, which it takes as end of stream. With size
// 10 and at 8, a request for 4 gives 2. The subtraction relies on at never passing size, which
// SeekMemory also keeps.
mpg123_ssize_t ReadMemory(void* user, void* out, size_t bytes) {
  auto* memory = static_cast<Mp3Decoder::Memory*>(user);
  const std::size_t count = std::min(bytes, memory->size - memory->at);
  if (count > 0) std::memcpy(out, memory->data + memory->at, count);
  memory->at += count;
  return static_cast<mpg123_ssize_t>(count);
}

off_t SeekMemory(void* user, off_t offset, int whence) {
  auto* memory = static_cast<Mp3Decoder::Memory*>(user);
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<std::int64_t>(memory->at);
  else if (whence == SEEK_END) base = static_cast<std::int64_t>(memory->size);
  else if (whence != SEEK_SET) return -1;
  const std::int64_t target = base + static_cast<std::int64_t>(offset);
  // Seeking exactly to the end is allowed. A refused target leaves the position as it was: from
  // 40, a relative move of -50 gives -10 and fails.
  if (target < 0 || target > static_cast<std::int64_t>(memory->size)) return -1;
  memory->at = static_cast<std::size_t>(target);
  return static_cast<off_t>(target);
}

mpg123_handle* NewHandle() {
  InitLibrary();
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  if (!handle) return nullptr;
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // Float output only, at any rate, mono or stereo.
  mpg123_format_none(handle);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  return handle;
}

}  // namespace

Mp3Decoder::~Mp3Decoder() { Close(); }

bool Mp3Decoder::OpenFile(const char* path) {
  Close();
  if (!path) return false;
  // mpg123 would wait on a FIFO and read a device without end.
  std::string error;
  if (!os::CheckRegularFile(path, os::kStreamLimit, error)) return false;
  handle_ = NewHandle();
  if (!handle_) return false;
  return Begin(mpg123_open(H(handle_), path) == MPG123_OK);
}

bool Mp3Decoder::OpenMemory(const std::uint8_t* data, std::size_t size) {
  Close();
  if (!data && size != 0) return false;
  handle_ = NewHandle();
  if (!handle_) return false;
  // The bytes are not copied, so the caller must keep them until Close. The reader is given the
  // address of memory_, which must therefore be filled before the handle is opened and stay where
  // it is.
  memory_ = Memory{data, size, 0};
  const bool replaced = mpg123_replace_reader_handle(H(handle_), ReadMemory, SeekMemory, nullptr) == MPG123_OK;
  return Begin(replaced && mpg123_open_handle(H(handle_), &memory_) == MPG123_OK);
}

bool Mp3Decoder::Begin(bool opened) {
  // The scan walks the whole stream, so that the length asked for below is exact and not an
  // estimate. Each failure here closes the handle, which lets the open calls return the result as
  // it is.
  if (!opened || mpg123_scan(H(handle_)) != MPG123_OK) {
    Close();
    return false;
  }
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_getformat(H(handle_), &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1 ||
      channels > 2 || encoding != MPG123_ENC_FLOAT_32) {
    Close();
    return false;
  }
  // Fixed from here on: a later frame of another format cannot grow a read.
  mpg123_format_none(H(handle_));
  mpg123_format(H(handle_), rate, channels, MPG123_ENC_FLOAT_32);
  rate_ = static_cast<std::int32_t>(rate);
  channels_ = channels;
  const off_t length = mpg123_length(H(handle_));
  // An unknown or failed length becomes 0, so zero frames does not mean that there is nothing to
  // read.
  total_frames_ = length > 0 ? static_cast<std::int64_t>(length) : 0;
  return true;
}

// Can be called repeatedly: without a handle it only resets the fields.
void Mp3Decoder::Close() {
  if (handle_) {
    mpg123_close(H(handle_));
    mpg123_delete(H(handle_));
  }
  handle_ = nullptr;
  channels_ = 0;
  rate_ = 0;
  total_frames_ = 0;
  stopped_ = false;
  memory_ = Memory{};
}

// Returns the frames decoded, which may be fewer than asked because one call is capped at
// kMaxReadFrames. A stereo frame is 8 bytes, so 100 frames ask for 800. Zero means the end, an
// error or a refused argument.
std::int64_t Mp3Decoder::ReadFrames(float* out, std::int64_t frames) {
  if (!handle_ || stopped_ || !out || frames <= 0) return 0;
  const std::size_t frame_bytes = static_cast<std::size_t>(channels_) * sizeof(float);
  const std::size_t wanted = static_cast<std::size_t>(std::min(frames, kMaxReadFrames)) * frame_bytes;
  auto* bytes = reinterpret_cast<unsigned char*>(out);
  std::size_t got = 0;
  while (got < wanted) {
    size_t done = 0;
    const int result = mpg123_read(H(handle_), bytes + got, wanted - got, &done);
    // Bytes are added before the result is looked at, since a call that reports the end or a new
    // format may still have delivered some.
    got += std::min(done, wanted - got);
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      mpg123_getformat(H(handle_), &rate, &channels, &encoding);
      // A format notice that matches the opened stream is harmless and reading goes on. A real
      // change stops the decoder until a successful Seek or a new open, as the caller's buffer and
      // device are set up for the old layout.
      if (rate != rate_ || channels != channels_ || encoding != MPG123_ENC_FLOAT_32) {
        stopped_ = true;
        break;
      }
      continue;
    }
    if (result != MPG123_OK) break;
    // Success without any bytes would otherwise keep this loop turning forever.
    if (done == 0) break;
  }
  return static_cast<std::int64_t>(got / frame_bytes);
}

bool Mp3Decoder::Seek(std::int64_t frame) {
  if (!handle_ || frame < 0) return false;
  if (mpg123_seek(H(handle_), static_cast<off_t>(frame), SEEK_SET) < 0) return false;
  stopped_ = false;
  return true;
}

}  // namespace vux::audio
