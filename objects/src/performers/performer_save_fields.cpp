// The "performer" section of an object record: what every act keeps, then
// what some kinds add.
#include "../save_fields_internal.h"
#include "objects/performers.h"
#include "objects/save_fields.h"

namespace vux::object {

void PerformerSaveFields(Base& o, world_save::FieldVisitor& v) {
  auto* p = dynamic_cast<Performer*>(&o);
  if (p == nullptr) return;
  v.Int("performer.action_state", p->action_state);
  v.Unsigned("performer.performer_type", p->performer_type);
  v.Int("performer.owner", p->owner);
  v.Flag("performer.finished", p->finished);
  if (o.type == kCabaret) return;
  if (auto* contest = dynamic_cast<WetTShirt*>(p)) v.Int("performer.contestant", contest->contestant);
  // The action point has two coordinates: "z" repeats "y", and is the one
  // that reads back into the second.
  float point[3] = {p->action_point[0], p->action_point[1], p->action_point[1]};
  v.Point("performer.action_point", point, 3);
  if (v.Reading()) {
    p->action_point[0] = point[0];
    p->action_point[1] = point[2];
  }
  if (auto* singer = dynamic_cast<Singer*>(p)) save_detail::AttachedField(v, "performer.attached", singer->attached);
  if (auto* lifter = dynamic_cast<WeightLifter*>(p)) {
    save_detail::AttachedField(v, "performer.attached", lifter->attached);
  }
}

}  // namespace vux::object
