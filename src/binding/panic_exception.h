// PanicException: how an internal failure (a broken precondition inside the system) reaches
// Python. Its qualified name is "pyo3_runtime.PanicException", it derives from BaseException (a
// handler for Exception does not catch it), and its single argument is the failure text.
#pragma once

#include <Python.h>

#include <string_view>

namespace velmic::binding {

// The class, made once per process on first use (borrowed). Throws PythonError if it cannot be
// made.
PyObject* panic_exception_class();

// Makes PanicException(failure_text) the interpreter's current exception (or, if the class or
// the text cannot be made, the error that prevented it).
void raise_panic(std::string_view failure_text) noexcept;

}  // namespace velmic::binding
