// Registration of a class in a module (the exec step's add_class).
#pragma once

#include <Python.h>

#include "binding/heap_type.h"

namespace velmic::binding {

// Gets (or makes) the class, appends its name to the module's __all__ (made as an empty list if
// absent) and sets the module attribute of that name. Fails with RuntimeError
// "An error occurred while initializing class {name}" (cause: the interpreter's error) if the
// class cannot be made; with the type-mismatch TypeError naming 'list' if __all__ is no list;
// with an internal failure "could not append __name__ to __all__: ..." if the append fails;
// with the interpreter's error if the attribute cannot be set.
void add_class(PyObject* module, const char* name, PyTypeObject* (*get_class)());

}  // namespace velmic::binding
