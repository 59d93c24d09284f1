// Chunk: one chunk of a chunked text, made only by the system (not instantiable from Python).
#pragma once

#include <Python.h>

#include <cstdint>
#include <string>

#include "binding/ref.h"

namespace velmic::python_objects {

// What a Chunk object holds: its own copy of the chunk's text (valid UTF-8) and its byte
// positions in the input text (end exclusive, overlap included).
struct ChunkValue {
  std::string text;
  std::uint64_t start_index = 0;
  std::uint64_t end_index = 0;
};

// The class (borrowed), made once per process. Throws binding::PythonError if it cannot be made.
PyTypeObject* chunk_class();

// A new Chunk object holding `value`.
binding::Ref new_chunk_object(ChunkValue value);

}  // namespace velmic::python_objects
