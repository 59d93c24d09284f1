// PyNodeType: the Python face of the node-type numbering (core/node_type.h).
//
// 36 class attributes Root .. Sentence, each one object per process; int() gives the value;
// == and != compare against values and integers; no ordering, no hash, no __index__; always
// true; repr "PyNodeType.<Name>". Not instantiable and not subclassable; no docstring.
#pragma once

#include <Python.h>

#include "binding/ref.h"
#include "core/node_type.h"

namespace velmic::python_objects {

// The class (borrowed), made once per process together with its 36 values. Throws
// binding::PythonError if it cannot be made.
PyTypeObject* node_type_class();

// A new reference to the one shared object of `type`.
binding::Ref node_type_object(NodeType type);

// The value of a PyNodeType object; any other object (an int included) fails with the
// type-mismatch TypeError naming 'PyNodeType'.
NodeType node_type_of(PyObject* object);

}  // namespace velmic::python_objects
