#pragma once
// The probes of tricky chaos runs. Each moves through its stages one think at
// a time, only forwards; a finished probe keeps thinking and appends nothing.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "automation/chaos.h"

namespace vux::chaos {

// Demolishes an occupied accommodation block while its guests sleep or are
// away, then closes and reopens the hotel at night and by day.
class TrickyAccommodation final : public TrickyProbe {
 public:
  explicit TrickyAccommodation(bool away) : away_(away) {}
  void Think(const bot::WorldView& view, const bot::Queries& queries, std::vector<command::Command>& commands) override;
  // "tricky-accommodation stage=<stage> day=.. hour=.. guests=.." and one
  // " <key>#<id>=<state>/<guests>" per hotel and accommodation block.
  void Observe(const bot::WorldView& view, const char* stage);

 private:
  void DemolishBlock(const bot::WorldView& view, int times, std::vector<command::Command>& commands);

  bool away_;
  std::int32_t stage_ = 0;
  std::int32_t start_day_ = 0;
  std::uint32_t hotel_id_ = 0;
  bool hotel_found_ = false;
  bool block_found_ = false;
};

// Places buildings with an invalid direction first, twice on one spot in one
// tick, demolishes one under construction and places again on its spot, and
// places a type still locked by its building tree.
class TrickyConstruction final : public TrickyProbe {
 public:
  struct Attempt {
    std::string key;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t dir = 0;
    std::uint32_t tick = 0;  // the view's tick when sent
    std::uint32_t id = 0;    // the building that came of it; 0 while none is known
    bool finished = false;
  };

  void Think(const bot::WorldView& view, const bot::Queries& queries, std::vector<command::Command>& commands) override;
  // At the first tile (row by row) where the type fits with `dir`: the decoy
  // direction first when it is 0 or more, then `dir`; false and nothing
  // appended without a fitting tile. `spread`: only tiles clear of the
  // earlier attempts by the two kinds' longer sides.
  bool Place(const bot::WorldView& view, const bot::Queries& queries, const bot::BuildingType& type, std::int32_t dir,
             std::vector<command::Command>& commands, std::int32_t decoy, bool spread = false);
  // Ties every building not seen before to the latest unmatched attempt of
  // its key with a valid direction (the earliest of equal ticks).
  void Match(const bot::WorldView& view);
  const std::vector<Attempt>& Attempts() const { return attempts_; }

 private:
  void Begin(const bot::WorldView& view, const bot::Queries& queries, std::vector<command::Command>& commands);
  void TryLocked(const bot::WorldView& view, const bot::Queries& queries, std::vector<command::Command>& commands);
  void DemolishOne(const bot::WorldView& view, std::vector<command::Command>& commands);
  void AwaitFinished(const bot::WorldView& view);
  void Unlock(const bot::WorldView& view, const bot::Queries& queries, std::vector<command::Command>& commands);
  void Record(const bot::WorldView& view, const std::string& key, std::int32_t x, std::int32_t y, std::int32_t dir,
              std::vector<command::Command>& commands);
  void Observe(const bot::WorldView& view, const Attempt& attempt, std::string_view stage);
  void ObserveAll(const bot::WorldView& view);

  std::int32_t stage_ = 0;
  std::uint32_t start_tick_ = 0;
  std::set<std::uint32_t> seen_;
  std::vector<Attempt> attempts_;
  std::string unlock_key_;
  std::string redo_key_;
  std::int32_t redo_x_ = 0;
  std::int32_t redo_y_ = 0;
  std::int32_t redo_dir_ = 0;
};

// Sells one fountain three times in one tick, then once more on each of the
// next two thinks, writing the cash and income seen after each.
class TrickyBot final : public TrickyProbe {
 public:
  void Think(const bot::WorldView& view, const bot::Queries& queries, std::vector<command::Command>& commands) override;

 private:
  void Observe(const bot::WorldView& view, const char* stage);

  std::int32_t stage_ = 0;
  std::int32_t fountain_x_ = 0;
  std::int32_t fountain_y_ = 0;
  float cash_ = 0;
  float income_ = 0;
};

}  // namespace vux::chaos
