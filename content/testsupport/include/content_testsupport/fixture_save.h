#pragma once
// The fullest save document the game's section writers build, for the save
// codec's tests and benchmarks.
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vux::testsupport {

// pack_hash of the installed pack "base" 1.2.0 that fixture saves name.
inline const std::string kSavePackHash(64, 'a');

// A save as the section writers build it (engine form) on the 128 x 128 map:
// one object of every type (ids 1 to 20, in the writers' order), every member
// of every section, every manager, floats in both forms (numbers and the
// "f32:" text of NaN and -infinity). The building's events, thoughts and queue
// name guest 2 and builder 11. SlotsToRecords gives its file form.
nlohmann::ordered_json FullSaveDocument();

}  // namespace vux::testsupport
