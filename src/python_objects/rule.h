// Rule: a chunking rule as Python code states it, Rule(nodetype, on_punishment, on_scale,
// off_punishment, off_scale).
#pragma once

#include <Python.h>

#include <cstdint>
#include <string>

#include "core/node_type.h"

namespace velmic::python_objects {

// What a Rule object holds: the node type value and the two punishment names with their scales.
struct RuleFields {
  NodeType nodetype = NodeType::Root;
  std::string on_punishment;
  std::uint64_t on_scale = 0;
  std::string off_punishment;
  std::uint64_t off_scale = 0;
};

// The class (borrowed), made once per process. Throws binding::PythonError if it cannot be made.
PyTypeObject* rule_class();

}  // namespace velmic::python_objects
