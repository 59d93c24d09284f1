/*
 * Makes the PanicException class once per process and raises it with a failure text. The bad bytes
 * in the text decode as U+FFFD instead of failing. raise_panic catches the PythonError of a failed
 * class or text and restores it instead, so no C++ exception leaves it.
 */
#include "binding/panic_exception.h"

#include "binding/process_once.h"
#include "binding/python_error.h"

namespace velmic::binding {
namespace {

constexpr const char kPanicExceptionDoc[] =
    "Raised when a call stops on an internal failure: a broken precondition inside velmic,\n"
    "such as a failed assertion. The single argument is the failure text. It derives from\n"
    "BaseException, so handlers for Exception do not catch it. The call that raised it has\n"
    "released everything it made, and the module stays usable.";

ProcessOnce<PyObject*> panic_exception;

// The class, made once per process on first use (borrowed). Throws PythonError if it cannot be
// made.
PyObject* panic_exception_class() {
  // The class reference goes into the ProcessOnce and is never dropped; a failed creation leaves
  // it unmade, and the next panic tries again.
  return panic_exception.get([] {
    return check(PyErr_NewExceptionWithDoc("pyo3_runtime.PanicException", kPanicExceptionDoc,
                                           PyExc_BaseException, nullptr))
        .release();
  });
}

}  // namespace

void raise_panic(std::string_view failure_text) noexcept {
  try {
    PyObject* exception_class = panic_exception_class();
    Ref text = check(PyUnicode_DecodeUTF8(failure_text.data(),
                                          static_cast<Py_ssize_t>(failure_text.size()), "replace"));
    PyErr_SetObject(exception_class, text.get());
  } catch (PythonError& error) {
    std::move(error).restore();
  }
}

}  // namespace velmic::binding
