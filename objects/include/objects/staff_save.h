#pragma once
// The staff members' part of a save: the "staff" object of every member
// and the profession's own object ("builder", "cleaner", "lifeguard",
// "mechanic", "rep", "security"), with the game-wide class counts and the
// whistling builders. One field list drives writing and reading.
//
// Reading is checked: a missing key keeps the value the member already has
// (the constructor's); a present key of the wrong kind or outside its type's
// range fails with "<section>.<key>: not an integer", "...: not a float",
// "...: not a boolean", "...: not a text", "...: not a list" or "...: out of
// range", the first problem only; what was read before it stays. Thoughts
// and animation names are cut to their slots. Ids and indexes stay as saved
// and are checked where they are used.
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vux::object {

class Staff;

// Writes the member's saved fields into `object` (its sections are replaced).
void StaffSaveJson(const Staff& staff, nlohmann::json& object);
bool StaffLoadJson(Staff& staff, const nlohmann::json& object, std::string& error);

// "builder.class_count", "cleaner.class_count", "mechanic.class_count",
// "rep.class_count", "security.class_count" and "builder.whistling" as the
// sections "builder", "cleaner", "mechanic", "rep" and "security" of `out`.
void StaffSaveGlobals(nlohmann::json& out);
bool StaffLoadGlobals(const nlohmann::json& in, std::string& error);

}  // namespace vux::object
