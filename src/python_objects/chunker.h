// Chunker: Chunker(rules=None) and its one method get_chunks.
#pragma once

#include <Python.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "python_objects/chunked_document.h"
#include "rule_manager/rules.h"

namespace velmic::python_objects {

// What a Chunker object holds: the internal rules made from its Rule objects, in the order given;
// empty when it was made without rules, and then every request uses the built-in rules.
struct ChunkerValue {
  std::vector<rule_manager::rules::Rule> rules;

  // One chunking request over `text` (valid UTF-8). Fails with ValueError for a granularity other
  // than "characters" or "tokens" and with ValueError "Invalid UTF-8 slice" when no chunk starts
  // at character boundaries fit `chunk_size`; stops with InternalFailure for a model without a
  // tokenizer, an empty text or a chunk_size of 0.
  ChunkedDocumentValue get_chunks(std::string_view text, std::uint64_t chunk_size,
                                  std::string_view granularity, std::string_view model,
                                  std::uint64_t overlap, bool return_vectors) const;
};

// The class (borrowed), made once per process. Throws binding::PythonError if it cannot be made.
PyTypeObject* chunker_class();

}  // namespace velmic::python_objects
