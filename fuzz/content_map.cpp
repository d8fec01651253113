// Map documents and pictures from the input, written into a scratch pack and
// read with the map readers; a share of the inputs also go through the
// scenario and campaign readers, whose documents name the map.
//
// Input: byte 0 selects the file the rest of the input becomes:
//   0 maps/isle_a/map.json      (event area, height map presence; scenario load
//                               when byte 0 is 128 or more)
//   1 maps/isle_a/terrain.png   (terrain words)
//   2 maps/isle_a/height.png    (height samples)
//   3 maps/water/2.png          (water sheet)
//   4 scenarios/s1/scenario.json (scenario load)
//   5 scenarios/campaign.json   (campaign load)
// Every file keeps a small valid default until an input replaces it.
//
// A picture whose header asks for more than 256 x 256 pixels is skipped: the
// water sheet's 1920 x 512 would make each such input cost as much as
// thousands of others (decoding itself is the base_png target's work), so the
// water reader is fuzzed on its refusals.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "content/map_pack.h"
#include "content/scenario_load.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using vux::testsupport::WriteFile;

const char* const kFiles[] = {"maps/isle_a/map.json",  "maps/isle_a/terrain.png",     "maps/isle_a/height.png",
                              "maps/water/2.png",      "scenarios/s1/scenario.json", "scenarios/campaign.json"};

// The scratch pack with its defaults, removed when the run ends.
fs::path MakePack(const vux::testsupport::TempDir& root) {
  const fs::path pack = root / "packs" / "base";
  WriteFile(pack / kFiles[0], R"({"format": "vux.map", "version": 2, "size_px": [4096, 4096], "cell_px": 32,
      "cells": [128, 128], "event_area": [2884, 5054, 3951, 6962], "terrain": "terrain.png",
      "terrain_types": [{"index": 0, "type": "grass"}], "color": "color.png", "depth": "depth.png",
      "height_scale": 0.5, "height": "height.png", "depth_plane_offset": 0, "depth_slant_offset": 16,
      "water_anim": "water/2"})");
  WriteFile(pack / kFiles[4], R"({"format": "vux.scenario", "version": 1, "id": "s1", "kind": "campaign",
      "title": "T", "map": "isle_a", "start_view": [0, 0], "catalog": "catalog/index.json", "guests": "g",
      "available_buildings": ["bar"], "script": "world.wsc"})");
  WriteFile(pack / kFiles[5], R"({"format": "vux.campaign", "version": 1, "campaign": [{"scenario": "s1"}],
      "unlock": "sequential", "sandboxes": [{"scenario": "sandbox1"}], "initially_available": ["s1"]})");
  return pack;
}

constexpr std::uint64_t kMaxPixels = 256 * 256;

std::uint32_t BigEndian(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// The width and height where a PNG keeps its header chunk.
bool LargePicture(std::string_view bytes) {
  if (bytes.size() < 24) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  return static_cast<std::uint64_t>(BigEndian(p + 16)) * BigEndian(p + 20) > kMaxPixels;
}

const fs::path& Pack() {
  static const bool in_memory = (vux::testsupport::PreferMemoryTempDirectory(), true);
  (void)in_memory;
  static const vux::testsupport::TempDir root;
  static const fs::path pack = MakePack(root);
  return pack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned selector = data[0] % 6;
  const fs::path& pack = Pack();
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (selector >= 1 && selector <= 3 && LargePicture(rest)) return 0;
  WriteFile(pack / kFiles[selector], rest);

  namespace mp = vux::map_pack;
  const char* grid = "data/Scenario/isle_a/isle_agrid.dat";
  std::string error;
  switch (selector) {
    case 0: {
      std::array<int, 4> area{};
      mp::ReadEventArea(pack, grid, area, error);
      bool has = false;
      mp::HasHeightMap(pack, grid, has, error);
      // Scenario loads are slow: only for some inputs.
      if (data[0] >= 128) {
        vux::scenario_load::Setup setup;
        vux::scenario_load::LoadPack(pack, "s1", setup, error);
      }
      break;
    }
    case 1: {
      std::vector<std::uint32_t> words;
      mp::ReadTerrainWords(pack, grid, words, error);
      break;
    }
    case 2: {
      mp::HeightSamples samples;
      mp::ReadHeightSamples(pack, grid, samples, error);
      break;
    }
    case 3: {
      std::vector<std::uint8_t> sheet;
      mp::ReadWaterSheet(pack, "data/wateranims/WaterAnim2.bin", sheet, error);
      break;
    }
    case 4: {
      vux::scenario_load::Setup setup;
      vux::scenario_load::LoadPack(pack, "s1", setup, error);
      break;
    }
    case 5: {
      vux::scenario_load::Campaign campaign;
      vux::scenario_load::LoadCampaign(pack, campaign, error);
      break;
    }
  }
  // The legacy path parsers on the same bytes.
  mp::MapId(rest);
  mp::BizMapId(rest);
  return 0;
}
