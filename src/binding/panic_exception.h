// PanicException: how an internal failure (a broken precondition inside the system) reaches
// Python. Its qualified name is "pyo3_runtime.PanicException", it derives from BaseException (a
// handler for Exception does not catch it), and its single argument is the failure text.
#pragma once

#include <Python.h>

#include <string_view>

namespace velmic::binding {

// Makes PanicException(failure_text) the interpreter's current exception (or, if the class or
// the text cannot be made, the error that prevented it).
void raise_panic(std::string_view failure_text) noexcept;

}  // namespace velmic::binding
