#pragma once
// The vtable slot of a virtual member function, for the tests that hold an interface's operations
// to the order outside callers reach them by.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace krx_testing {

// From the member function pointer's Itanium C++ ABI representation (pointer field = 1 + byte
// offset into the vtable); a pointer to a function that is not virtual fails the test.
template <typename Member>
std::ptrdiff_t vtableSlotOf(Member member) {
  struct Representation {
    std::uintptr_t pointer;
    std::ptrdiff_t adjustment;
  };
  static_assert(sizeof(Member) == sizeof(Representation), "Itanium member function pointer");
  Representation r;
  std::memcpy(&r, &member, sizeof(r));
  EXPECT_EQ(1u, r.pointer % sizeof(void*)) << "not a virtual function";
  return static_cast<std::ptrdiff_t>((r.pointer - 1) / sizeof(void*));
}

}  // namespace krx_testing
