// MP3 frame scan and ID3v1 parsing on arbitrary bytes. Scanning in chunks of
// any size must give the same record as one pass over the whole input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/mp3.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = std::size_t{data[0]} % 64 + 1;
  const std::uint8_t* body = data + 1;
  const std::size_t length = size - 1;

  vux::mp3::Mp3Info whole;
  vux::mp3::Init(whole);
  vux::mp3::ParseFrames(whole, body, length);
  vux::mp3::Finish(whole);

  vux::mp3::Mp3Info chunked;
  vux::mp3::Init(chunked);
  for (std::size_t at = 0; at < length; at += chunk)
    vux::mp3::ParseFrames(chunked, body + at, std::min(chunk, length - at));
  vux::mp3::Finish(chunked);

  char text[128];
  if (!vux::mp3::Equal(chunked, whole, text, sizeof text)) {
    std::fprintf(stderr, "chunk %zu: %s\n", chunk, text);
    std::abort();
  }
  (void)vux::mp3::IsValidLayer3(whole);

  if (length >= 128) {
    vux::id3::Id3v1Text tag;
    vux::id3::ParseTag(body + length - 128, tag);
  }
  return 0;
}
