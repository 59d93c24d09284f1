#include "binding/entry_guard.h"

#include <exception>
#include <new>
#include <string_view>

#include "binding/panic_exception.h"
#include "binding/python_error.h"
#include "core/errors.h"

namespace velmic::binding {
namespace {

// Makes ValueError(message) the current exception; a message that is not valid UTF-8 (never
// expected) shows U+FFFD in place of the bad bytes instead of failing.
void raise_value_error(std::string_view message) noexcept {
  PyObject* text =
      PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace");
  if (text == nullptr) return;
  PyErr_SetObject(PyExc_ValueError, text);
  Py_DECREF(text);
}

}  // namespace

void raise_current_exception() noexcept {
  try {
    throw;
  } catch (PythonError& error) {
    std::move(error).restore();
  } catch (const velmic::ValueError& error) {
    raise_value_error(error.message());
  } catch (const velmic::InternalFailure& failure) {
    raise_panic(failure.message());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& failure) {
    raise_panic(failure.what());
  } catch (...) {
    raise_panic("unknown C++ exception");
  }
}

}  // namespace velmic::binding
