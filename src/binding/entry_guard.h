// The entry guard: every function that the interpreter calls into the module (the exec step,
// constructors, methods, getters, representations, comparisons, conversions) runs its work inside
// `guard`, the one place where C++ exceptions become Python exceptions:
//
//   PythonError             -> raised as it is (class, message, notes, cause kept)
//   velmic::ValueError      -> ValueError(message())
//   velmic::InternalFailure -> pyo3_runtime.PanicException(message())
//   std::bad_alloc          -> MemoryError
//   any other exception     -> PanicException (a broken precondition of the C++ library)
//
// The guard neither takes nor releases the interpreter lock. Work releases what it acquired
// through destructors (Ref, std containers), so a failed call leaves nothing behind and the
// module and every existing object stay usable. Deallocation runs only noexcept destructors and
// needs no guard.
#pragma once

#include <Python.h>

#include <type_traits>
#include <utility>

#include "binding/ref.h"

namespace velmic::binding {

// Turns the C++ exception being handled into the interpreter's current exception. Call only
// from inside a catch block.
void raise_current_exception() noexcept;

// Runs `work` and returns what the interpreter expects of the slot:
//   work returns Ref  -> the new reference, or null with an exception set;
//   work returns void -> 0, or -1 with an exception set.
template <class Work>
auto guard(Work&& work) noexcept {
  using Result = std::invoke_result_t<Work>;
  if constexpr (std::is_same_v<Result, Ref>) {
    try {
      return std::forward<Work>(work)().release();
    } catch (...) {
      raise_current_exception();
      return static_cast<PyObject*>(nullptr);
    }
  } else {
    static_assert(std::is_void_v<Result>, "entry-point work returns Ref or void");
    try {
      std::forward<Work>(work)();
      return 0;
    } catch (...) {
      raise_current_exception();
      return -1;
    }
  }
}

}  // namespace velmic::binding
