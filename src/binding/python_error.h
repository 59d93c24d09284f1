// PythonError: the error value of the binding layer, a Python exception waiting to be raised.
//
// It is thrown as a C++ exception through the system's own code and raised by the entry guard
// (entry_guard.h), the one place where C++ exceptions become Python exceptions. It is either a
// built-in exception class with a message, made without touching the interpreter and turned into
// an exception object only when it is raised or annotated, or an exception object that a call into
// the interpreter raised (fetched with `fetch`), which keeps its class, message and traceback.
#pragma once

#include <Python.h>

#include <string>
#include <string_view>

#include "binding/ref.h"

namespace velmic::binding {

class PythonError {
 public:
  // `exception_class` is borrowed and must live for the process (a built-in class).
  PythonError(PyObject* exception_class, std::string message)
      : class_(exception_class), message_(std::move(message)) {}
  // Takes over an exception object.
  explicit PythonError(Ref exception) : exception_(std::move(exception)) {}

  // Takes the interpreter's current exception (a SystemError if, wrongly, none is set).
  static PythonError fetch();

  // Makes this the interpreter's current exception.
  void restore() &&;

  // The exception object, made now if this error was a class and a message. Returns null (and
  // leaves no exception set) if the object cannot be made.
  PyObject* exception();

  // Calls the exception's add_note with `note`; if that fails, the error stays as it was.
  void add_note(std::string_view note);

 private:
  PyObject* class_ = nullptr;
  std::string message_;
  Ref exception_;
};

// Takes over the new reference that a C API call returned; throws the interpreter's current
// exception when the call returned null.
inline Ref check(PyObject* new_reference) {
  if (new_reference == nullptr) throw PythonError::fetch();
  return Ref::steal(new_reference);
}

// Throws the interpreter's current exception when a C API call returned a failure status (-1).
inline void check_status(int status) {
  if (status < 0) throw PythonError::fetch();
}

// The TypeError for a conversion that needs an instance of the class whose __qualname__ is
// `expected_qualname`: "'None' is not an instance of '{}'" for None, else
// "'{}' object is not an instance of '{}'" with the __qualname__ of the object's class first.
PythonError type_mismatch(PyObject* object, const char* expected_qualname);

// The error of a failed argument conversion with the note "while processing '{name}'" added;
// class, message and arguments stay as they are.
PythonError argument_extraction_error(std::string_view name, PythonError error);

}  // namespace velmic::binding
