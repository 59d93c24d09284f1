// Chunk: one chunk of a chunked text, made only by the system (not instantiable from Python).
#pragma once

#include <Python.h>

#include <cstdint>
#include <string>

namespace velmic::python_objects {

// What a Chunk object holds: its own copy of the chunk's text and its byte positions in the
// input text (end exclusive, overlap included).
struct ChunkValue {
  std::string text;
  std::uint64_t start_index = 0;
  std::uint64_t end_index = 0;
};

// The class (borrowed), made once per process. Throws binding::PythonError if it cannot be made.
PyTypeObject* chunk_class();

}  // namespace velmic::python_objects
