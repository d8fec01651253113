#pragma once
// The game CD read as if it were installed: the data files of the cabinet
// group that holds the sprite archive header appear at their installed
// paths, and the executable that lies on the CD as a plain file is passed
// through. A cabinet file is extracted on its first read, into memory when it
// is small and into a spool when it is not.
#include <cstdint>
#include <memory>
#include <string>

#include "convert/byte_source.h"

namespace vux::convert {

class Spool;

struct CdSourceLimits {
  // The largest file extracted into memory, and the most memory the
  // extracted files may hold together; larger files go to the spool as
  // "cabinet-<index>".
  std::uint64_t memory_cap = 67108864;
  // Leave the spooled files in the spool when the source is destroyed, for a
  // later source over the same spool.
  bool keep_spooled = false;
};

// True when the source has no "Data/Sprites/MVSprite.hdr" but has
// "data1.hdr" (both looked up without ASCII case).
bool IsCdRoot(const ByteSource& source);

// Opens the CD source over `source` (the CD root). Both `source` and `spool`
// must outlive the result. Null with `error` set when:
//   "data1.hdr not found under <the root's description>"
//   the cabinet cannot be opened, or holds no "Data/Sprites/MVSprite.hdr"
//   (the cabinet's message).
// Cabinet entries whose paths would leave the installation are never shown,
// so asking for one reads nothing. Reads of cabinet files are serialised;
// a failed read leaves nothing behind and is tried afresh next time.
std::unique_ptr<ByteSource> OpenCdSource(const ByteSource& source, Spool& spool, std::string& error,
                                         CdSourceLimits limits);

}  // namespace vux::convert
