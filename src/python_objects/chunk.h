// Chunk: one chunk of a chunked text, made only by the system (not instantiable from Python).
#pragma once

#include <Python.h>

#include "binding/ref.h"
#include "chunk_optimiser/chunk_cutting.h"

namespace velmic::python_objects {

// What a Chunk object holds: the chunk as the request cut it, its text taken over, not copied.
using ChunkValue = chunk_optimiser::Chunk;

// The class (borrowed), made once per process. Throws binding::PythonError if it cannot be made.
PyTypeObject* chunk_class();

// A new Chunk object holding `value`.
binding::Ref new_chunk_object(ChunkValue value);

}  // namespace velmic::python_objects
