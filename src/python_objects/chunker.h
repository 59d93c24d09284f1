// Chunker: Chunker(rules=None) and its one method get_chunks.
#pragma once

#include <Python.h>

namespace velmic::python_objects {

// What a Chunker object holds.
struct ChunkerValue {};

// The class (borrowed), made once per process. Throws binding::PythonError if it cannot be made.
PyTypeObject* chunker_class();

}  // namespace velmic::python_objects
