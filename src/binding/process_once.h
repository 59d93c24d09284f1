// ProcessOnce: a value made once per process, on first use, and never released.
//
// Class objects, the PyNodeType values and the PanicException class are made this way. The
// value must not depend on the interpreter's global lock for its safety (the module declares that
// it does not need it), so:
//   - the common path is one acquire load of the ready flag and no lock;
//   - a thread that finds the value unmade takes a PyMutex; while it waits for that mutex the
//     thread is detached from the interpreter (PyMutex_Lock does that), so it never blocks a
//     thread that is making the value and needs the interpreter;
//   - the maker runs attached, with the mutex held; its value is published with a release store,
//     so every thread that sees the flag sees the whole value;
//   - a maker that throws leaves the value unmade, and a later call tries again.
// The maker must not ask for the same ProcessOnce again (the mutex is not recursive).
#pragma once

#include <Python.h>

#include <atomic>
#include <type_traits>

namespace velmic::binding {

template <class T>
class ProcessOnce {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>,
                "a ProcessOnce holds plain pointers: it is never destroyed");

 public:
  constexpr ProcessOnce() = default;
  ProcessOnce(const ProcessOnce&) = delete;
  ProcessOnce& operator=(const ProcessOnce&) = delete;

  // The value; `make()` (returning T, or throwing) makes it if no call has made it yet.
  template <class Make>
  const T& get(Make&& make) {
    if (!ready_.load(std::memory_order_acquire)) make_once(make);
    return value_;
  }

 private:
  template <class Make>
  void make_once(Make& make) {
    PyMutex_Lock(&mutex_);
    struct Unlock {
      PyMutex* mutex;
      ~Unlock() { PyMutex_Unlock(mutex); }
    } unlock{&mutex_};
    if (ready_.load(std::memory_order_acquire)) return;
    value_ = make();
    ready_.store(true, std::memory_order_release);
  }

  std::atomic<bool> ready_{false};
  PyMutex mutex_{};
  T value_{};
};

}  // namespace velmic::binding
