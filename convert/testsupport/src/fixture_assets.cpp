/*
 * Builds small game assets in memory, byte by byte: TGA and TIFF pictures, font tables, sounds,
 * sprite archives, an MP3 track and an MPEG stream. The Put helpers append little-endian numbers
 * and counted names to a growing buffer, and the builders return their results by value.
 * IndexedTiff prepares strips and tags for BuildTiff; BuildSpriteArchive goes through PutAnimation
 * and AnimBlock for its frames. Formats with an index note the data's current size as the offset
 * before they append the new bytes, so that order must stay. AddAssetFixtures calls the builders
 * and stores the results in an installation under the game's paths.
 */
#include "convert_testsupport/fixture_assets.h"

#include <algorithm>

#include "content/sprite_pack.h"
#include "testsupport/temp_dir.h"

namespace vux::testsupport {

namespace {

// Low byte first. The casts keep the low 16 bits and drop the rest, so 0x12345 is written as 45
// 23; negative values must be cast to 16 bits by the caller.
void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// The length takes a single byte, so a name must not exceed 255 characters: the length would wrap
// while the whole name was still written.
void PutName(std::vector<std::uint8_t>& b, const std::string& name) {
  b.push_back(static_cast<std::uint8_t>(name.size()));
  b.insert(b.end(), name.begin(), name.end());
}

}  // namespace

// Writes the 18-byte header, then the colour map for types 1 and 9, then the pixels exactly as
// given. Run-length types therefore need pixels that are already coded, and nothing checks them
// against width, height or depth.
std::vector<std::uint8_t> BuildTga(const TgaFixture& tga) {
  const bool mapped = tga.type == 1 || tga.type == 9;
  std::vector<std::uint8_t> b = {0, static_cast<std::uint8_t>(mapped ? 1 : 0), static_cast<std::uint8_t>(tga.type)};
  Put16(b, mapped ? tga.map_first : 0);
  Put16(b, mapped ? tga.map_length : 0);
  b.push_back(mapped ? 24 : 0);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, tga.width);
  Put16(b, tga.height);
  b.push_back(static_cast<std::uint8_t>(tga.depth));
  b.push_back(static_cast<std::uint8_t>(tga.descriptor));
  if (mapped) {
    // Map entries are three bytes, hence the 24 above, and can be told apart by their index. The
    // casts wrap at 256: entry 100 becomes 100, 200, 44.
    for (int i = 0; i < tga.map_length; ++i) {
      b.push_back(static_cast<std::uint8_t>(i));
      b.push_back(static_cast<std::uint8_t>(2 * i));
      b.push_back(static_cast<std::uint8_t>(3 * i));
    }
  }
  b.insert(b.end(), tga.pixels.begin(), tga.pixels.end());
  return b;
}

// Lays out header, directory, out-of-line values and strips, in that order. Offsets must be known
// before anything is written, so sizes are added up first and the bytes follow in the same order.
// Strip offsets (273) and byte counts (279) are filled in unless the caller gives them; given ones
// are kept as they are, which allows deliberately odd files.
std::vector<std::uint8_t> BuildTiff(const std::vector<TiffEntry>& given,
                                    const std::vector<std::vector<std::uint8_t>>& strips) {
  std::vector<TiffEntry> entries = given;
  const auto has = [&](std::uint16_t tag) {
    return std::any_of(entries.begin(), entries.end(), [&](const TiffEntry& e) { return e.tag == tag; });
  };
  const bool add_offsets = !has(273);
  const bool add_counts = !has(279);
  // The zeros are placeholders. Their number must already be right, because it decides whether the
  // offsets fit in the entry and thus where the strips begin.
  if (add_offsets) entries.push_back(TiffEntry{273, 4, std::vector<std::uint32_t>(strips.size()), 0});
  if (add_counts) {
    TiffEntry counts{279, 4, {}, 0};
    for (const auto& s : strips) counts.values.push_back(static_cast<std::uint32_t>(s.size()));
    entries.push_back(counts);
  }
  const std::size_t ifd = 8;
  // The first free byte after the directory: a 2-byte entry count, 12 bytes per entry and the
  // 4-byte link to a next directory. With 8 entries that is 8 + 2 + 96 + 4 = 110.
  std::size_t extra = ifd + 2 + 12 * entries.size() + 4;
  // Where each entry's out-of-line values go, and where the strips start.
  std::vector<std::size_t> value_at(entries.size(), 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Type 3 values take two bytes and other types are written as four. Up to 4 bytes fit in the
    // entry itself, so two shorts stay inline and three go out of line.
    const std::size_t bytes = entries[i].values.size() * (entries[i].type == 3 ? 2 : 4);
    if (bytes > 4) {
      value_at[i] = extra;
      extra += bytes;
    }
  }
  std::vector<std::uint32_t> strip_at;
  for (const auto& s : strips) {
    strip_at.push_back(static_cast<std::uint32_t>(extra));
    extra += s.size();
  }
  // Only now are the strip positions known. The placeholder has as many values as there are
  // strips, so replacing it moves nothing.
  for (TiffEntry& e : entries) {
    if (e.tag == 273 && add_offsets) e.values = strip_at;
  }
  std::vector<std::uint8_t> b = {0x49, 0x49, 42, 0};
  Put32(b, static_cast<std::uint32_t>(ifd));
  Put16(b, static_cast<std::uint32_t>(entries.size()));
  std::vector<std::uint8_t> tail;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TiffEntry& e = entries[i];
    Put16(b, e.tag);
    Put16(b, e.type);
    // A nonzero count overrides the real number of values in the file, but the layout above still
    // goes by the values present.
    Put32(b, e.count != 0 ? e.count : static_cast<std::uint32_t>(e.values.size()));
    std::vector<std::uint8_t> values;
    for (std::uint32_t v : e.values) e.type == 3 ? Put16(values, v) : Put32(values, v);
    // Zero marks an inline entry; it cannot be a real position, since the header and directory
    // come first. The tail is filled in entry order, the order in which value_at was assigned, so
    // the two agree.
    if (value_at[i] != 0) {
      Put32(b, static_cast<std::uint32_t>(value_at[i]));
      tail.insert(tail.end(), values.begin(), values.end());
    } else {
      // Inline values are padded to the full four-byte field: a single short 3 becomes 3, 0, 0, 0.
      values.resize(4, 0);
      b.insert(b.end(), values.begin(), values.end());
    }
  }
  // A zero link ends the chain of directories.
  Put32(b, 0);
  b.insert(b.end(), tail.begin(), tail.end());
  for (const auto& s : strips) b.insert(b.end(), s.begin(), s.end());
  return b;
}

// Takes one index per pixel, row by row, and cuts the packed rows into strips. A rows_per_strip of
// 0 or less gives one strip for the whole picture and leaves out tag 278. At 4 bits the width must
// be even, because a row is counted as width / 2 bytes.
std::vector<std::uint8_t> IndexedTiff(int width, int height, int bits, const std::vector<std::uint8_t>& indices,
                                      bool packbits, int rows_per_strip, bool color_map) {
  const int rows = rows_per_strip > 0 ? rows_per_strip : height;
  const std::size_t row_bytes = bits == 4 ? static_cast<std::size_t>(width) / 2 : static_cast<std::size_t>(width);
  std::vector<std::uint8_t> packed;
  // At 4 bits the first pixel of a pair goes into the high half of the byte: indices 1 and 2
  // become 0x12.
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (bits == 8) packed.push_back(indices[i]);
    else if (i % 2 == 0) packed.push_back(static_cast<std::uint8_t>(indices[i] << 4));
    else packed.back() |= indices[i] & 15;
  }
  std::vector<std::vector<std::uint8_t>> strips;
  for (int y = 0; y < height; y += rows) {
    const std::size_t from = y * row_bytes;
    // The last strip may have fewer rows: 5 rows at 2 per strip give strips of 2, 2 and 1.
    const std::size_t to = std::min<std::size_t>(packed.size(), (y + rows) * row_bytes);
    std::vector<std::uint8_t> strip(packed.begin() + from, packed.begin() + to);
    if (packbits) {
      std::vector<std::uint8_t> coded;
      // PackBits with literal runs alone: a byte n - 1, then n bytes as they are, 128 at most. A
      // strip of 300 bytes gets the lengths 127, 127 and 43, so the coded strip is slightly longer
      // than the plain one.
      for (std::size_t at = 0; at < strip.size(); at += 128) {
        const std::size_t n = std::min<std::size_t>(128, strip.size() - at);
        coded.push_back(static_cast<std::uint8_t>(n - 1));
        coded.insert(coded.end(), strip.begin() + at, strip.begin() + at + n);
      }
      strip = coded;
    }
    strips.push_back(strip);
  }
  std::vector<TiffEntry> entries = {{256, 3, {static_cast<std::uint32_t>(width)}},
                                    {257, 3, {static_cast<std::uint32_t>(height)}},
                                    {258, 3, {static_cast<std::uint32_t>(bits)}},
                                    {259, 3, {packbits ? 32773u : 1u}},
                                    {262, 3, {3}},
                                    {277, 3, {1}}};
  if (rows_per_strip > 0) entries.push_back({278, 3, {static_cast<std::uint32_t>(rows_per_strip)}});
  if (color_map) {
    TiffEntry map{320, 3, {}};
    const int colours = 1 << bits;
    // The map holds all reds, then all greens, then all blues, with the same ramp in each, so the
    // colours are greys from 0 to 65535. At 4 bits the step is 65535 / 15 = 4369.
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < colours; ++i) map.values.push_back(static_cast<std::uint32_t>(i * 65535 / (colours - 1)));
    entries.push_back(map);
  }
  return BuildTiff(entries, strips);
}

// Two 32-bit numbers, then four 16-bit numbers for each of 256 characters, 2056 bytes in all. The
// boxes are one pixel wide and two high and fit the 4 x 2 picture from FontAtlas: 'A' (65) has 65
// % 4 = 1 and gets 1, 0, 2, 2. Change the two functions together.
std::vector<std::uint8_t> FontMetrics(std::uint32_t size, std::uint32_t bold) {
  std::vector<std::uint8_t> m;
  Put32(m, size);
  Put32(m, bold);
  for (std::uint32_t b = 0; b < 256; ++b) {
    Put16(m, b % 4);
    Put16(m, 0);
    Put16(m, b % 4 + 1);
    Put16(m, 2);
  }
  return m;
}

std::vector<std::uint8_t> FontAtlas() { return IndexedTiff(4, 2, 4, {0, 1, 2, 3, 3, 2, 1, 0}); }

std::vector<std::uint8_t> WaveFile(std::size_t data_bytes, std::uint8_t fill) {
  std::vector<std::uint8_t> w = {'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
  // data chunk's header make 36, plus the samples. The whole file is 44 bytes longer than its
  // data.
  Put32(w, static_cast<std::uint32_t>(36 + data_bytes));
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(w, 16);
  Put16(w, 1);      // PCM
  Put16(w, 1);      // mono
  Put32(w, 11025);  // rate
  Put32(w, 11025);  // bytes per second
  Put16(w, 1);      // block align
  Put16(w, 8);      // bits
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  Put32(w, static_cast<std::uint32_t>(data_bytes));
  w.insert(w.end(), data_bytes, fill);
  return w;
}

std::vector<std::uint8_t> PcmWaveFile(const std::vector<std::int16_t>& samples, std::uint32_t rate) {
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> w = {'R', 'I', 'F', 'F'};
  Put32(w, 36 + data_bytes);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(w, 16);
  Put16(w, 1);         // PCM
  Put16(w, 1);         // mono
  Put32(w, rate);      // rate
  Put32(w, rate * 2);  // bytes per second
  Put16(w, 2);         // block align
  Put16(w, 16);        // bits
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  Put32(w, data_bytes);
  // The cast keeps the two's complement bits, so -2 is written as FE FF.
  for (const std::int16_t sample : samples) Put16(w, static_cast<std::uint16_t>(sample));
  return w;
}

std::vector<std::uint8_t> SampleRecord(std::uint32_t offset, std::uint32_t size, const std::string& name) {
  std::vector<std::uint8_t> r;
  Put32(r, offset);
  Put32(r, size);
  r.insert(r.end(), name.begin(), name.end());
  // Records are 40 bytes: two numbers and 32 bytes of name. Shorter names are filled with zeros,
  // longer ones are cut, and a name of 32 characters or more has no closing zero.
  r.resize(40, 0);
  return r;
}

// The offset is the bank's size before the sample is appended. The samples in AddAssetFixtures are
// 64, 51 and 45 bytes long and so start at 0, 64 and 115.
SoundBankFixture BuildSoundBank(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& samples) {
  SoundBankFixture f;
  for (const auto& [name, bytes] : samples) {
    const std::vector<std::uint8_t> r =
        SampleRecord(static_cast<std::uint32_t>(f.bank.size()), static_cast<std::uint32_t>(bytes.size()), name);
    f.index.insert(f.index.end(), r.begin(), r.end());
    f.bank.insert(f.bank.end(), bytes.begin(), bytes.end());
  }
  return f;
}

// Inverts the bits of each byte; doing it a second time gives the text back.
std::vector<std::uint8_t> Complemented(const std::string& text) {
  std::vector<std::uint8_t> b(text.begin(), text.end());
  for (std::uint8_t& c : b) c = static_cast<std::uint8_t>(~c);
  return b;
}

// One character per pixel, two bytes out: the character's code and 255, or 0 and 0 for a dot.
// There are no row separators, so the text must be width times height characters long, as
// "ab..cdef" is for 4 x 2.
std::vector<std::uint8_t> FramePixels(std::string_view rows) {
  std::vector<std::uint8_t> pixels;
  for (char c : rows) {
    if (c == '.') {
      pixels.insert(pixels.end(), {0, 0});
    } else {
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(c), 255});
    }
  }
  return pixels;
}

// Lets a bare name stand for an animation in a list, as "Land" does in ResortSprites. Its one
// frame has two opaque pixels, 1 and 2.
ArchiveAnimFixture::ArchiveAnimFixture(const char* anim_name) : name(anim_name), unique{{1, 255, 2, 255}} {}

ArchiveAnimFixture::ArchiveAnimFixture(std::string anim_name, int w, int h,
                                       std::vector<std::vector<std::uint8_t>> frame_pixels)
    : name(std::move(anim_name)),
      width(static_cast<std::uint16_t>(w)),
      height(static_cast<std::uint16_t>(h)),
      unique(std::move(frame_pixels)) {}

namespace {

// Frame map, frame offsets and coded frames of one animation.
std::vector<std::uint8_t> AnimBlock(const ArchiveAnimFixture& a, std::uint16_t frames, std::uint32_t& pixel_bytes) {
  std::vector<std::uint8_t> coded;
  std::vector<std::uint32_t> offsets;
  for (const std::vector<std::uint8_t>& pixels : a.unique) {
    // Frame offsets count from the start of the coded pixels, not of the block, so the map and the
    // offset table in front do not shift them.
    offsets.push_back(static_cast<std::uint32_t>(coded.size()));
    sprite_pack::EncodeFrame(pixels, a.width, a.height, a.no_indices, a.run_length, coded);
  }
  std::vector<std::uint8_t> block;
  const std::size_t entries = std::size_t{frames} * a.directions;
  for (std::size_t i = 0; i < entries; ++i) {
    // A given map must have at least frames x directions entries, as it is read without a check.
    // Without one the unique frames repeat in turn: three of them over four entries give 0, 1, 2,
    // 0.
    if (!a.frame_map.empty()) {
      Put16(block, a.frame_map[i]);
    } else {
      Put16(block, a.unique.empty() ? 0 : static_cast<std::uint32_t>(i % a.unique.size()));
    }
  }
  for (std::uint32_t offset : offsets) Put32(block, offset);
  block.insert(block.end(), coded.begin(), coded.end());
  pixel_bytes = static_cast<std::uint32_t>(coded.size());
  return block;
}

void PutAnimation(SpriteArchiveFixture& f, const ArchiveAnimFixture& a) {
  // A frame count of 0 means one frame per unique picture.
  const auto frames = static_cast<std::uint16_t>(a.frames != 0 ? a.frames : a.unique.size());
  std::uint32_t pixel_bytes = 0;
  const std::vector<std::uint8_t> block = AnimBlock(a, frames, pixel_bytes);
  PutName(f.header, a.name);
  Put16(f.header, frames);
  f.header.push_back(a.directions);
  Put16(f.header, a.width);
  Put16(f.header, a.height);
  // Hotspots may be negative; -2 is stored as 0xFFFE.
  Put16(f.header, static_cast<std::uint16_t>(a.hotspot_x));
  Put16(f.header, static_cast<std::uint16_t>(a.hotspot_y));
  // The block's position in the data file, taken before the block is appended below. pixel_bytes
  // next to it counts the coded pixels without the map and offset table.
  Put32(f.header, static_cast<std::uint32_t>(f.data.size()));
  Put32(f.header, pixel_bytes);
  Put16(f.header, static_cast<std::uint32_t>(a.unique.size()));
  f.data.insert(f.data.end(), block.begin(), block.end());
}

}  // namespace

SpriteArchiveFixture BuildSpriteArchive(const std::vector<ArchiveSpriteFixture>& sprites) {
  SpriteArchiveFixture f;
  // The build stamp of the EU data revision, so that the installation is identified.
  const std::string stamp = "2002:08:20 14:19:21";
  std::vector<std::uint8_t> head(stamp.begin(), stamp.end());
  // The stamp has 19 characters and is padded to 20. With the number after it, header and data
  // both begin with the same 24 bytes, so the first animation's block lies at offset 24.
  head.resize(20, 0);
  Put32(head, 1);
  f.header = head;
  f.data = head;
  Put32(f.header, static_cast<std::uint32_t>(sprites.size()));
  for (const ArchiveSpriteFixture& s : sprites) {
    PutName(f.header, s.name);
    Put32(f.header, s.type);
    // Sprites of type 5 carry four extra bytes here; leaving them out would shift the fields that
    // follow.
    if (s.type == 5) f.header.insert(f.header.end(), {8, 8, 8, 8});
    Put32(f.header, static_cast<std::uint32_t>(s.palettes));
    for (int p = 0; p < s.palettes; ++p) {
      if (static_cast<std::size_t>(p) < s.palette_rgb.size()) {
        std::vector<std::uint8_t> rgb = s.palette_rgb[static_cast<std::size_t>(p)];
        // A palette is 256 colours of 3 bytes, so a given one is cut or filled with zeros to 768.
        // Palettes that are not given are generated below, with the palette's number as the second
        // component to tell them apart.
        rgb.resize(768, 0);
        f.header.insert(f.header.end(), rgb.begin(), rgb.end());
        continue;
      }
      for (int i = 0; i < 256; ++i) f.header.insert(f.header.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(p), 0});
    }
    Put32(f.header, static_cast<std::uint32_t>(s.animations.size()));
    for (const ArchiveAnimFixture& a : s.animations) PutAnimation(f, a);
  }
  return f;
}

// A small set that varies the coding options: several directions with a frame map, a run limit,
// frames without indices, a negative hotspot and bare-name animations. The sound script in
// AddAssetFixtures uses the names Gull, Fly, Land and Bar, so rename them there too.
std::vector<ArchiveSpriteFixture> ResortSprites(bool path_tile) {
  ArchiveAnimFixture fly("Fly", 4, 2, {FramePixels("ab..cdef"), FramePixels(".gh.ij..")});
  fly.directions = 2;
  fly.frames = 2;
  // Two frames in two directions need these four entries; the pictures are reused in swapped
  // order.
  fly.frame_map = {0, 1, 1, 0};
  fly.hotspot_x = -2;
  // Ten opaque pixels in a row exceed the run length of 4 set below, and the second frame opens
  // with ten transparent ones.
  ArchiveAnimFixture wave("Wave", 12, 1, {FramePixels("abcdefghij.."), FramePixels("..........kl")});
  wave.run_length = 4;
  ArchiveAnimFixture image("Image", 3, 2, {FramePixels("abcdef")});
  ArchiveAnimFixture shadow("Shadow", 3, 2, {FramePixels("..xxx.")});
  shadow.no_indices = true;
  std::vector<ArchiveSpriteFixture> sprites = {
      {"Cursor", 1, {ArchiveAnimFixture("Arrow", 2, 2, {FramePixels("a.bc")})}},
      {"Splash", 2, {wave}},
      {"Gull", 3, {fly, "Land"}, 2},
      {"Bar", 5, {image, shadow, "Open"}},
      {"Umbrella", 6, {"Open"}},
  };
  if (path_tile) {
    sprites.push_back({"PathTile_Sand", 6, {ArchiveAnimFixture("Tiles", 2, 1, {FramePixels("ab"), FramePixels("b.")})}});
  }
  return sprites;
}

// Both parts must come from the same build, since the header holds offsets into the data.
void SetSpriteArchive(FixtureInstall& install, const SpriteArchiveFixture& archive) {
  install.Set("Data/Sprites/MVSprite.hdr", archive.header);
  install.Set("Data/Sprites/MVSprite.dat", archive.data);
}

std::vector<std::uint8_t> Mp3Track(int frames, bool id3) {
  std::vector<std::uint8_t> t;
  // A bare ten-byte tag header whose size field is zero, so the first audio frame follows at once.
  if (id3) t = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < frames; ++i) {
    // 144 * 128000 / 44100 = 417 bytes, no padding.
    t.insert(t.end(), {0xFF, 0xFB, 0x90, 0x00});
    // 413 bytes and the 4-byte frame header make up the 417. The filler is the frame's number,
    // which tells the frames apart.
    t.insert(t.end(), 413, static_cast<std::uint8_t>(i));
  }
  return t;
}

std::vector<std::uint8_t> MpegProgramStream() {
  // An MPEG-1 pack header (start code BA) followed directly by the end code B9: a recognisable
  // stream without any picture or sound packets.
  return {0x00, 0x00, 0x01, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x1B, 0x91, 0x00, 0x00, 0x01, 0xB9};
}

void AddAssetFixtures(FixtureInstall& install) {
  std::vector<std::uint8_t> modifiers(2304);
  // The cast wraps at 256: byte 37 is 259 - 256 = 3.
  for (std::size_t i = 0; i < modifiers.size(); ++i) modifiers[i] = static_cast<std::uint8_t>(i * 7);
  install.Set("Data/Sprites/PaletteModifiers.bin", modifiers);
  install.Set("Data/cursor.tga", BuildTga(TgaFixture{}));
  install.Set("Data/Screens/Title.tga", BuildTga(TgaFixture{2, 2, 1, 24, 0, 0, 0, {1, 2, 3, 4, 5, 6}}));
  // Run-length pixels: 0x82 repeats the next pixel three times, filling the 3 x 1 picture. In the
  // next file 0x83 repeats one 32-bit pixel four times, so the run crosses from the first row into
  // the second.
  install.Set("Data/Screens/menu.TGA", BuildTga(TgaFixture{9, 3, 1, 8, 0, 0, 2, {0x82, 1}}));
  install.Set("Data/Screens/loading.tga", BuildTga(TgaFixture{10, 2, 2, 32, 0, 0, 0, {0x83, 9, 8, 7, 255}}));
  for (int i = 0; i < 6; ++i) {
    // The last pixel is the frame's number, so the six pictures differ. Odd frames are PackBits
    // coded and even ones plain, with one row per strip.
    install.Set("Data/Haze/wibble_0" + std::to_string(i) + ".tif",
                IndexedTiff(3, 2, 8, {0, 1, 2, 3, 4, static_cast<std::uint8_t>(i)}, i % 2 == 1, 1));
  }
  for (const char* font : {"Arial", "ArialPol"}) {
    const std::string base = std::string("Data/Fonts/") + font;
    install.Set(base + "texcoord.dat", FontMetrics(12, 0));
    std::vector<std::uint8_t> kerning(65536, 0);
    kerning['A' * 255 + 'V'] = 0xFF;  // -1 for the pair "AV"
    install.Set(base + ".dat", kerning);
    install.Set(base + ".tiff", FontAtlas());
  }
  const SoundBankFixture bank =
      BuildSoundBank({{"Splash.WAV", WaveFile(20)}, {"cheer", WaveFile(7, 0x10)}, {"gull_cry.wav", WaveFile(1)}});
  install.Set("Data/Sounds/mvsnd.hdr", bank.index);
  install.Set("Data/Sounds/mvsnd.spf", bank.bank);
  // The script refers to the samples in the bank above by name, there with other letter case or a
  // .wav ending, so a renamed sample must be changed in both places.
  install.Set("Data/Sounds/Sounds.mvx",
              Complemented("// sound script\r\n"
                           "Groups 1 2 End\r\n"
                           "CrowdSound FadeTime 2.5 MaxNumber 4 MaxVolume 0.75 End\r\n"
                           "SpriteSounds Gull\r\n  Fly Group 1 2 gull_cry 0.5 splash 1\r\n  land 1 splash 0.25\r\nEnd\r\n"
                           "OpinionSounds Male_Vomit Group 3 1 cheer 1 End\r\n"
                           "BuildingSounds Bar cheer 0.8 1 End\r\n"));
  SetSpriteArchive(install, BuildSpriteArchive(ResortSprites(true)));
  install.Set("Data/Soundtrack/Track01.MP3", Mp3Track(3));
  install.Set("Data/Soundtrack/beach_party.mp3", Mp3Track(2, true));
  install.Set("Data/Movies/QavloMovie.mpg", MpegProgramStream());
}

}  // namespace vux::testsupport
