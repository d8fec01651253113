#pragma once
// Music and the intro movie, copied into the pack without changing a byte:
// every "*.mp3" of "Data/Soundtrack" becomes "music/<key>.mp3", and
// "Data/Movies/QavloMovie.mpg" becomes "video/intro.mpg".
#include <string>

namespace vux::convert {

class ByteSource;
class PackSink;

// The tracks in listing order, then the movie; `count` is set to 0 and counts
// the files copied (they stay in the sink after a failure). A track's key is
// its name before the last '.', lowered, and must be [a-z0-9_]+. Each file's
// first four bytes are checked before it is copied: an MP3 starts with a frame
// sync (0xFF, then 0xE0 or above) or "ID3", the movie with the program-stream
// pack start code 00 00 01 BA. Files are copied in pieces of
// kCopyPieceBytes, never held whole. Errors:
//   "missing installation Data/Soundtrack or Data/Movies/QavloMovie.mpg"
//   "track <name> has a name that is not a content key"
//   "tracks <first> and <second> have the same key" (names differing only in
//     case would otherwise overwrite each other)
//   "<description> is not an MP3", "<description> is not an MPEG-1 program stream"
//   "cannot copy <description> to <sink description>"
//   the sink's message; the text of a standard exception.
bool ConvertMedia(const ByteSource& source, PackSink& sink, int& count, std::string& error);

}  // namespace vux::convert
