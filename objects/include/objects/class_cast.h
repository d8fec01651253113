#pragma once
// dynamic_cast with the answer kept for the last concrete class asked about.
// Reading or writing records asks the same few "is it a ...?" questions of
// thousands of objects of a handful of classes, and a dynamic_cast that
// fails walks the whole class tree each time; the class's type_info is one
// load. Gives exactly what dynamic_cast gives.
#include <type_traits>
#include <typeinfo>

#include "objects/object.h"

namespace vux::object {

template <class T>
T* ClassCast(Base& o) {
  static_assert(std::is_base_of_v<Base, T> && std::is_polymorphic_v<T>);
  thread_local const std::type_info* last = nullptr;
  thread_local bool is = false;
  const std::type_info* type = &typeid(o);
  if (type != last) {
    is = dynamic_cast<T*>(&o) != nullptr;
    last = type;
  }
  // The classes derive singly and without virtual bases, so the downcast is
  // the same pointer dynamic_cast gives.
  return is ? static_cast<T*>(&o) : nullptr;
}

}  // namespace vux::object
