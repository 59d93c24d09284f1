// Chunker: Chunker(rules=None) and its one method get_chunks.
#pragma once

#include <Python.h>

#include <vector>

#include "rule_manager/rules.h"

namespace velmic::python_objects {

// What a Chunker object holds: the internal rules made from its Rule objects, in the order given;
// empty when it was made without rules, and then every request uses the built-in rules.
struct ChunkerValue {
  std::vector<rule_manager::rules::Rule> rules;
};

// The class (borrowed), made once per process. Throws binding::PythonError if it cannot be made.
PyTypeObject* chunker_class();

}  // namespace velmic::python_objects
