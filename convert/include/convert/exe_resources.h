#pragma once
// Mirtavale's window icon and mouse cursors, which exist only as resources of
// its executable, as ordinary Windows icon and cursor files: "icon.ico" from
// the group icon 104 and "cursor_<id>.cur" from the group cursors 101, 102,
// 103, 106, 107, 108 and 111.
#include <cstdint>
#include <string>
#include <vector>

namespace vux::convert {

class ByteSource;
class PackSink;
class PeFile;

// Lays out one group icon (`cursor` false, resource types 14 and 3) or group
// cursor (`cursor` true, types 12 and 1) of the ".rsrc" section (the last of
// that name) as an .ico or .cur file: a 6-byte header, a 16-byte entry per
// image, then the images in group order. A cursor's entry takes its hotspot
// from the first 4 bytes of the image resource, which are not copied. Any
// structure of the resource tree that does not lie wholly inside the section
// counts as absent. `file` is replaced; errors:
//   "no .rsrc section"
//   "no group <icon|cursor> resource <id>"
//   "group <icon|cursor> <id> is truncated"   (also for a wrong group type)
//   "group <icon|cursor> <id> names the missing image <image id>"
//   "group <icon|cursor> <id> does not fit a 32-bit file"
//       its entries name images (possibly one many times) that together
//       pass the 4 GiB the file's 32-bit offsets can address
bool BuildIconFile(const PeFile& executable, std::uint16_t group_id, bool cursor, std::vector<std::uint8_t>& file,
                   std::string& error);

// Reads "Mirtavale.exe" of the installation and writes the icon and the seven
// cursors at the top of the sink. `count` is set to 0 and counts the files
// written (8 on success); files written before a failure stay. Errors:
//   "Mirtavale.exe not found in <installation>"
//   "cannot read <file>" or "<file>: larger than <cap> bytes"
//   "<file>: <executable reader's message>"
//   BuildIconFile's and the sink's messages, unchanged.
// Any standard exception is caught and its text reported.
bool ConvertResources(const ByteSource& source, PackSink& sink, int& count, std::string& error);

}  // namespace vux::convert
