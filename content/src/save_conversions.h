#pragma once
// The steps of a load after the checks, record by record: each object record
// takes its defaults and the engine's form while its values are still in the
// cache, instead of the whole list being walked once per step (a resort's
// list is tens of megabytes of small blocks).
#include <nlohmann/json_fwd.hpp>

namespace vux::json_schema {
class Registry;
}

namespace vux::formats::detail {

// RecordsToSlots for one element of "objects".
void ObjectRecordToSlots(nlohmann::json& object);
// SlotsToRecords for one element of "objects".
void ObjectSlotsToRecord(nlohmann::ordered_json& object);
// RecordsToSlots for everything of the document but the elements of "objects".
void RecordsToSlotsExceptObjects(nlohmann::json& document);

// FillSaveDefaults then RecordsToSlots, each object record through both
// before the next; the document comes out as the two in turn leave it.
void FillDefaultsAndSlots(nlohmann::json& document, const json_schema::Registry& registry);

}  // namespace vux::formats::detail
