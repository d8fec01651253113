// Thought and feedback texts: the key tables per class, the choice among a
// row's keys and the member's last three thoughts.
#include <cstring>

#include "base/call_counter.h"
#include "content/world_params.h"
#include "game/rand.h"
#include "staff_internal.h"

namespace vux::object {
namespace {

using namespace staff_detail;

// One counter per lookup path. A builder's lookup through Profession::GetFeedbackText raises both
// g_text and g_builder_text, because the common table is searched as well.
test::CallCounter g_text("objects.staff-get-feedback-text");
test::CallCounter g_push("objects.staff-push-thought");
test::CallCounter g_builder_text("objects.builder-get-feedback-text");
test::CallCounter g_cleaner_text("objects.cleaner-get-feedback-text");
test::CallCounter g_lifeguard_text("objects.lifeguard-get-feedback-text");
test::CallCounter g_mechanic_text("objects.mechanic-get-feedback-text");
test::CallCounter g_rep_text("objects.rep-get-feedback-text");
test::CallCounter g_guard_text("objects.security-guard-get-feedback-text");

// One feedback text choice. Pick takes the first row whose mask shares a bit with the flags, so
// the order of rows in a table is their priority.
struct Row {
  std::uint32_t mask;
  std::uint8_t mode;  // 0 first key, 1 one of three, 2 one of three by gender
  // Mode 0 uses one entry, mode 1 the first three, and mode 2 all six, male before female.
  // Unfilled entries are null, so the mode must match the number of keys given.
  const char* keys[6];
};

// Joins string literals at compile time, so the argument must itself be a literal. The keys are
// numbered from _01 to _03.
#define VUX_THREE(prefix) {prefix "_01", prefix "_02", prefix "_03"}
#define VUX_SIX(a, b) {a "_01", a "_02", a "_03", b "_01", b "_02", b "_03"}

// Rows for every kind of staff. Flags of 0x600000 match the first two rows and give the "can't do
// job" key. The overworked keys are written out because they start at _00, which VUX_THREE cannot
// produce.
const Row kCommon[] = {
    {0x400000, 0, {"FEEDBACK_STAFF_CANT_DO_JOB"}},
    {0x200000, 0, {"FEEDBACK_STAFF_NEXT_JOB_I_DO"}},
    {0x800000, 0, {"FEEDBACK_STAFFTHOUGHT_UNHAPPY"}},
    {0x1000000, 0, {"FEEDBACK_STAFFTHOUGHT_STARTWORK"}},
    {0x2000000, 0, {"FEEDBACK_STAFFTHOUGHT_ENDWORK"}},
    {0x4000000, 0, {"FEEDBACK_STAFFTHOUGHT_PAYRISE"}},
    {0x8000000, 0, {"FEEDBACK_STAFFTHOUGHT_PAYCUT"}},
    {0x10000000, 0, {"FEEDBACK_STAFF_SACKED"}},
    {0x40000000, 1, VUX_THREE("FEEDBACK_STAFF_DIRECTED")},
    {0x80000000, 1, {"FEEDBACK_STAFF_OVERWORKED_00", "FEEDBACK_STAFF_OVERWORKED_01", "FEEDBACK_STAFF_OVERWORKED_02"}},
};

// Low bits have a meaning per profession: 0x4 is a full quota here but missing toilets for the
// cleaner. The bits 0x100000 (unhappy) and 0x20000000 (standing idle) mean the same in all six
// profession tables.
const Row kBuilderRows[] = {
    {0x2, 0, {"FEEDBACK_BUILDER_WOKEN_UP"}},
    {0x100000, 0, {"FEEDBACK_BUILDER_UNHAPPY"}},
    {0x4, 0, {"FEEDBACK_BUILDER_FULL_QUOTA"}},
    {0x20000000, 1, VUX_THREE("FEEDBACK_BUILDER_INNERTOUGHT_STANDIDLE")},
    {0x8, 1, VUX_THREE("FEEDBACK_BUILDER_INNERTOUGHT_CONSTRUCT")},
    {0x10, 1, VUX_THREE("FEEDBACK_BUILDER_INNERTOUGHT_DEMOLISH")},
    {0x20, 1, VUX_THREE("FEEDBACK_BUILDER_INNERTOUGHT_WHISTLING")},
};

// Rows are not sorted by bit: flags of 0x6 give the "no toilets" key, since 0x4 stands before 0x2.
const Row kCleanerRows[] = {
    {0x4, 0, {"FEEDBACK_CLEANER_NO_TOILETS"}},
    {0x2, 0, {"FEEDBACK_CLEANER_TOILETS_BUSY"}},
    {0x100000, 0, {"FEEDBACK_CLEANER_UNHAPPY"}},
    {0x8, 1, VUX_THREE("FEEDBACK_CLEANER_INNERTOUGHT_EMPTYBIN")},
    {0x10, 1, VUX_THREE("FEEDBACK_CLEANER_INNERTOUGHT_CLEANTOILET")},
    {0x40, 1, VUX_THREE("FEEDBACK_CLEANER_INNERTOUGHT_CLEANLITTER")},
    {0x20, 1, VUX_THREE("FEEDBACK_CLEANER_INNERTOUGHT_GOSTROLL")},
    {0x20000000, 1, VUX_THREE("FEEDBACK_CLEANER_INNERTOUGHT_STANDIDLE")},
};

const Row kLifeguardRows[] = {
    {0x2, 0, {"FEEDBACK_LIFEGUARD_GUESTS_DROWNED"}},
    {0x4, 0, {"FEEDBACK_LIFEGUARD_SWIM_IN_TROUBLE"}},
    {0x8, 0, {"FEEDBACK_LIFEGUARD_CANT_SAVE"}},
    {0x10, 0, {"FEEDBACK_LIFEGUARD_ALREADY_SAVED"}},
    {0x20, 0, {"FEEDBACK_LIFEGUARD_IS_OK"}},
    {0x100000, 0, {"FEEDBACK_LIFEGUARD_UNHAPPY"}},
    {0x40, 0, {"FEEDBACK_LIFEGUARD_GUESTINTROUBLE"}},
    {0x80, 0, {"FEEDBACK_LIFEGUARD_GUESTRESCUED"}},
    {0x20000000, 2,
     VUX_SIX("FEEDBACK_LIFEGUARD_INNERTOUGHT_MALE_STANDIDLE", "FEEDBACK_LIFEGUARD_INNERTOUGHT_FEMALE_STANDIDLE")},
};

const Row kMechanicRows[] = {
    {0x2, 0, {"FEEDBACK_MECHANIC_TOO_BUSY"}},
    {0x100000, 0, {"FEEDBACK_MECHANIC_UNHAPPY"}},
    {0x4, 0, {"FEEDBACK_MECHANIC_INNERTOUGHT_INSPECTIONMADE"}},
    {0x8, 0, {"FEEDBACK_MECHANIC_BUILDING_INNERTOUGHT_REPAIRMADE"}},
    {0x10, 0, {"FEEDBACK_MECHANIC_SCENERY_INNERTOUGHT_REPAIRMADE"}},
    {0x20, 0, {"FEEDBACK_MECHANIC_SCENERY_INNERTOUGHT_WATERED"}},
    {0x20000000, 1, VUX_THREE("FEEDBACK_MECHANIC_INNERTOUGHT_STANDIDLE")},
};

// Standing idle precedes patrolling, so flags of 0x20020000 give an idle text.
const Row kRepRows[] = {
    {0x2, 0, {"FEEDBACK_REP_BEAUTY"}},
    {0x4, 0, {"FEEDBACK_REP_CROWDED"}},
    {0x8, 0, {"FEEDBACK_REP_NO_TOTTY"}},
    {0x10, 0, {"FEEDBACK_REP_EXPENSIVE"}},
    {0x20, 0, {"FEEDBACK_REP_BORING"}},
    {0x40, 0, {"FEEDBACK_REP_DIRTY"}},
    {0x80, 0, {"FEEDBACK_REP_DANGER"}},
    {0x100, 0, {"FEEDBACK_REP_PEACEFUL"}},
    {0x200, 0, {"FEEDBACK_REP_NOT_CROWDED"}},
    {0x400, 0, {"FEEDBACK_REP_GOOD_TOTTY"}},
    {0x800, 0, {"FEEDBACK_REP_PRICE_RIGHT"}},
    {0x1000, 0, {"FEEDBACK_REP_LOTS_TO_DO"}},
    {0x2000, 0, {"FEEDBACK_REP_CLEAN"}},
    {0x4000, 0, {"FEEDBACK_REP_SAFE"}},
    {0x8000, 0, {"FEEDBACK_REP_LOW_SALES"}},
    {0x10000, 0, {"FEEDBACK_REP_HIGH_SALES"}},
    {0x100000, 0, {"FEEDBACK_REP_UNHAPPY"}},
    {0x20000000, 2, VUX_SIX("FEEDBACK_REP_INNERTOUGHT_MALE_STANDIDLE", "FEEDBACK_REP_INNERTOUGHT_FEMALE_STANDIDLE")},
    {0x20000, 2, VUX_SIX("FEEDBACK_REP_INNERTOUGHT_MALE_PATROLLING", "FEEDBACK_REP_INNERTOUGHT_FEMALE_PATROLLING")},
};

const Row kGuardRows[] = {
    {0x2, 0, {"FEEDBACK_SECURITYGUARD_NO_BINS"}},
    {0x4, 0, {"FEEDBACK_SECURITYGUARD_VANDALS"}},
    {0x8, 0, {"FEEDBACK_SECURITYGUARD_FIGHTS"}},
    {0x10, 0, {"FEEDBACK_SECURITYGUARD_JAILFULL"}},
    {0x100000, 0, {"FEEDBACK_SECURITY_UNHAPPY"}},
    {0x20, 0, {"FEEDBACK_SECURITY_SUSPICIOUS"}},
    {0x40, 0, {"FEEDBACK_SECURITY_FINE_LITTER"}},
    {0x80, 0, {"FEEDBACK_SECURITY_FINE_VANDALISM"}},
    {0x100, 0, {"FEEDBACK_SECURITY_FINE_FIGHTING"}},
    {0x200, 0, {"FEEDBACK_SECURITY_DETAIN_LITTER"}},
    {0x400, 0, {"FEEDBACK_SECURITY_DETAIN_VANDAL"}},
    {0x800, 0, {"FEEDBACK_SECURITY_DETAIN_FIGHTER"}},
    {0x20000000, 1, VUX_THREE("FEEDBACK_SECURITY_INNERTOUGHT_STANDIDLE")},
};

#undef VUX_THREE
#undef VUX_SIX

// N is deduced from the table, so rows can be added without passing a length. Returns null when no
// row matches.
template <std::size_t N>
const char* Pick(const Row (&rows)[N], unsigned flags, bool female) {
  for (const Row& row : rows) {
    if ((row.mask & flags) == 0) continue;
    if (row.mode == 0) return row.keys[0];
    // The cast to unsigned comes before the remainder, so the index stays within 0 to 2 even for a
    // negative random number. Rows of mode 0 return earlier and draw no number.
    const auto r = static_cast<unsigned>(game::Rand()) % 3u;
    // For a female in a mode 2 row, a remainder of 1 gives keys[4], the second female text.
    return row.keys[(row.mode == 2 && female ? 3u : 0u) + r];
  }
  return nullptr;
}

// Picks the table by class type. The counter is raised before the search, so lookups that find
// nothing are counted too.
const char* ProfessionKey(int type, unsigned flags, bool female) {
  switch (type) {
    case kBuilder: g_builder_text.Count(); return Pick(kBuilderRows, flags, female);
    case kCleaner: g_cleaner_text.Count(); return Pick(kCleanerRows, flags, female);
    case kLifeguard: g_lifeguard_text.Count(); return Pick(kLifeguardRows, flags, female);
    case kMechanic: g_mechanic_text.Count(); return Pick(kMechanicRows, flags, female);
    case kRep: g_rep_text.Count(); return Pick(kRepRows, flags, female);
    case kSecurityGuard: g_guard_text.Count(); return Pick(kGuardRows, flags, female);
    default: return nullptr;
  }
}

}  // namespace

// Passing false for the gender has no effect, because the common table has no mode 2 row.
const char* Staff::GetFeedbackText(unsigned flags) {
  g_text.Count();
  return Pick(kCommon, flags, false);
}

const char* Profession::GetFeedbackText(unsigned flags) {
  // The common table is searched even when the profession's own key wins. This can draw a random
  // number: for a builder, 0x40000008 draws once here and once for the construction text that is
  // returned. Skipping this call would shift the later random numbers.
  const char* common = Staff::GetFeedbackText(flags);
  // Without a definition the male texts are used.
  const char* own = ProfessionKey(class_type_, flags, definition != nullptr && definition->gender == 1);
  return own ? own : common;
}

// Copies at most kThoughtUnits - 1 units and always terminates the slot. A null text gives an
// empty slot.
void StaffCopyThought(char16_t (&slot)[kThoughtUnits], const char16_t* text) {
  std::size_t n = 0;
  if (text != nullptr)
    while (n + 1 < kThoughtUnits && text[n] != 0) ++n;
  // The test keeps a null text away from memcpy, which does not allow null pointers even for zero
  // bytes.
  if (n > 0) std::memcpy(slot, text, n * sizeof(char16_t));
  slot[n] = 0;
}

// Puts the newest thought in slot 0 and moves the others back, dropping the oldest once three are
// held.
void StaffPushThought(Staff& staff, std::uint32_t bits) {
  g_push.Count();
  const char* key = staff.GetFeedbackText(bits);
  // Flags that match no row still push a thought, with an empty text.
  const char16_t* text = key ? TextOfKey(key) : u"";
  // A saved count outside 0..3 is taken as a full list.
  std::int32_t held = staff.feedback_messages;
  if (held < 0 || held > 3) held = 3;
  const std::int32_t count = held < 3 ? held + 1 : 3;
  // Runs from the oldest slot down, so each text is moved before it is overwritten. With three
  // held, slot 1 goes to 2 and then 0 to 1; the other direction would copy slot 0 into both. With
  // none held the loop does not run.
  for (std::int32_t i = count - 1; i >= 1; --i) std::memcpy(staff.thoughts[i], staff.thoughts[i - 1], sizeof staff.thoughts[i]);
  // Must follow the shift, or the previous newest thought would be lost.
  StaffCopyThought(staff.thoughts[0], text);
  staff.feedback_messages = count;
}

}  // namespace vux::object
