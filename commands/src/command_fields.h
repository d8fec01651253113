/*
 * Ties each record type to a compile-time tuple of names and member pointers, which
 * command_text.cpp unpacks with std::apply both to write a command and to read one back. The
 * tuple's order is the order of the written fields and the order in which the reader looks them
 * up, so it also decides which missing or bad field is reported first. A member left out of its
 * list would be neither written nor accepted.
 */
#pragma once
// The field list of every command record (name and member, in record order),
// so that writing and reading the text form is one generic walk.
#include <tuple>

#include "commands/command.h"

namespace vux::command::detail {

// M carries the member's type, so the AppendValue or ReadValue overload is picked at compile time.
template <class T, class M>
struct Field {
  std::string_view name;
  M T::*member;
};
template <class T, class M>
Field(std::string_view, M T::*) -> Field<T, M>;

// Has no general definition: a record type without a specialization fails to compile where its
// list is used.
template <class T>
struct Fields;

#define VUX_COMMAND_FIELDS(Type, ...) \
  template <>                         \
  struct Fields<Type> {               \
    using R = Type;                   \
    static constexpr auto list = std::tuple{__VA_ARGS__}; \
  }
// The member's spelling is the text name: VUX_F(dir) gives {"dir", &R::dir}, so renaming a member
// changes the text form and lines written before no longer parse.
#define VUX_F(member) Field{#member, &R::member}

VUX_COMMAND_FIELDS(PlaceBuilding, VUX_F(key), VUX_F(x), VUX_F(y), VUX_F(dir));
VUX_COMMAND_FIELDS(PlaceScenery, VUX_F(key), VUX_F(x), VUX_F(y), VUX_F(dir));
VUX_COMMAND_FIELDS(PaintSurface, VUX_F(key), VUX_F(x), VUX_F(y));
VUX_COMMAND_FIELDS(Dozer, VUX_F(x), VUX_F(y));
VUX_COMMAND_FIELDS(Demolish, VUX_F(object));
VUX_COMMAND_FIELDS(HireStaff, VUX_F(profession));
VUX_COMMAND_FIELDS(DismissStaff, VUX_F(staff));
VUX_COMMAND_FIELDS(SetStaffWage, VUX_F(staff), VUX_F(wage));
VUX_COMMAND_FIELDS(CopyStaffWage, VUX_F(staff), VUX_F(wage));
VUX_COMMAND_FIELDS(SetStaffShift, VUX_F(staff), VUX_F(start), VUX_F(end));
VUX_COMMAND_FIELDS(SendStaff, VUX_F(staff), VUX_F(x), VUX_F(y), VUX_F(z));
VUX_COMMAND_FIELDS(SendStaffTo, VUX_F(staff), VUX_F(target));
VUX_COMMAND_FIELDS(SetBuildingOpen, VUX_F(building), VUX_F(open));
VUX_COMMAND_FIELDS(CallRepair, VUX_F(building));
VUX_COMMAND_FIELDS(CallCleaner, VUX_F(building));
VUX_COMMAND_FIELDS(SetPrice, VUX_F(building), VUX_F(slot), VUX_F(price));
VUX_COMMAND_FIELDS(SetEventPrice, VUX_F(building), VUX_F(slot), VUX_F(price));
VUX_COMMAND_FIELDS(SetBeer, VUX_F(building), VUX_F(key));
VUX_COMMAND_FIELDS(SetShow, VUX_F(building), VUX_F(slot), VUX_F(key));
// With an empty tuple the walk does nothing, and every field given on the line is refused as
// unknown.
template <>
struct Fields<ResumeGame> {
  static constexpr auto list = std::tuple{};
};
VUX_COMMAND_FIELDS(BreakObject, VUX_F(object));
VUX_COMMAND_FIELDS(SetGameSpeed, VUX_F(level));
VUX_COMMAND_FIELDS(SetPaused, VUX_F(paused));
VUX_COMMAND_FIELDS(SetRepairInterval, VUX_F(object), VUX_F(value));
VUX_COMMAND_FIELDS(SetBeerStrength, VUX_F(object), VUX_F(value));
VUX_COMMAND_FIELDS(SetBeerPrice, VUX_F(object), VUX_F(value));
VUX_COMMAND_FIELDS(SetBuildingOpenPolicy, VUX_F(object), VUX_F(value));
VUX_COMMAND_FIELDS(SetBeachOpenPolicy, VUX_F(object), VUX_F(value));
VUX_COMMAND_FIELDS(SetCleanerToilets, VUX_F(object), VUX_F(value));
VUX_COMMAND_FIELDS(SetCleanerBins, VUX_F(object), VUX_F(value));
VUX_COMMAND_FIELDS(SetCleanerLitter, VUX_F(object), VUX_F(value));
VUX_COMMAND_FIELDS(SetMechanicRepair, VUX_F(object), VUX_F(value));
VUX_COMMAND_FIELDS(SetMechanicVandals, VUX_F(object), VUX_F(value));
VUX_COMMAND_FIELDS(SetMechanicWater, VUX_F(object), VUX_F(value));
VUX_COMMAND_FIELDS(SetRepGuestTime, VUX_F(object), VUX_F(value));
VUX_COMMAND_FIELDS(SetSecurityHarshness, VUX_F(object), VUX_F(value));

#undef VUX_F
#undef VUX_COMMAND_FIELDS

}  // namespace vux::command::detail
