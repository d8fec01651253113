#pragma once
// The objects' one "is it a ...?": exactly dynamic_cast's answer, asked
// cheaply. The resort rating and the draw ask it of every guest on every
// frame, and reading or writing records asks the same few questions of
// thousands of objects of a handful of classes; a dynamic_cast that fails
// walks the whole class tree each time.
// - An object of exactly the class asked about (a guest asked "a guest?") is
//   one compare of its type_info, which is one load.
// - Any other answer is dynamic_cast's, kept per concrete class in a small
//   table keyed by the address of the class's type_info, so that objects of
//   different classes asked about in turn (the draw's scenery, buildings and
//   staff between its guests) each cost one dynamic_cast per thread, not one
//   each time the class changes.
// Two type_infos of one class at different addresses (a class's info
// emitted twice) only cost a dynamic_cast; equal addresses are one class.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "objects/object.h"

namespace vux::object {

namespace class_cast_detail {
// Twice the classes of objects there are, so probes stay short; should it
// ever fill to half, it starts again empty.
inline constexpr std::size_t kSlots = 64;
struct Answers {
  const std::type_info* type[kSlots] = {};
  bool is[kSlots] = {};
  std::size_t used = 0;
};
inline std::size_t HomeSlot(const std::type_info* type) {
  return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(type) * 0x9E3779B97F4A7C15ull) >> 58);
}
static_assert(kSlots == 64, "HomeSlot keeps the top 6 bits");

template <class T>
Answers& AnswersOf() {
  thread_local Answers answers;
  return answers;
}

// A class not in its home slot: further slots, else dynamic_cast's answer
// taken in. Out of line, so that the exact-class test and the home slot stay
// small enough to inline into the loops.
template <class T>
[[gnu::noinline]] bool IsClassFurther(const Base* o, const std::type_info* type) {
  Answers& answers = AnswersOf<T>();
  std::size_t slot = HomeSlot(type);
  while (answers.type[slot] != type) {
    if (answers.type[slot] == nullptr) {
      if (answers.used == kSlots / 2) {
        answers = {};
        slot = HomeSlot(type);
      }
      answers.is[slot] = dynamic_cast<const T*>(o) != nullptr;
      answers.type[slot] = type;
      ++answers.used;
      break;
    }
    slot = (slot + 1) % kSlots;
  }
  return answers.is[slot];
}
}  // namespace class_cast_detail

template <class T>
const T* ClassCast(const Base* o) {
  static_assert(std::is_base_of_v<Base, T> && std::is_polymorphic_v<T>);
  if (o == nullptr) return nullptr;
  const std::type_info* type = &typeid(*o);
  // The classes derive singly and without virtual bases, so the downcast is
  // the same pointer dynamic_cast gives.
  if (type == &typeid(T)) return static_cast<const T*>(o);
  const class_cast_detail::Answers& answers = class_cast_detail::AnswersOf<T>();
  const std::size_t home = class_cast_detail::HomeSlot(type);
  const bool is = answers.type[home] == type ? answers.is[home] : class_cast_detail::IsClassFurther<T>(o, type);
  return is ? static_cast<const T*>(o) : nullptr;
}

template <class T>
T* ClassCast(Base* o) {
  return const_cast<T*>(ClassCast<T>(static_cast<const Base*>(o)));
}
template <class T>
const T* ClassCast(const Base& o) {
  return ClassCast<T>(&o);
}
template <class T>
T* ClassCast(Base& o) {
  return ClassCast<T>(&o);
}

}  // namespace vux::object
