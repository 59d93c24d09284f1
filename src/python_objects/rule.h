// Rule: a chunking rule as Python code states it, Rule(nodetype, on_punishment, on_scale,
// off_punishment, off_scale), and its conversion into the internal rule that requests use.
#pragma once

#include <Python.h>

#include <cstdint>
#include <string>

#include "core/node_type.h"
#include "rule_manager/rules.h"

namespace velmic::python_objects {

// What a Rule object holds: the node type value and the two punishment names with their scales.
// Both names are names that lookup_punishment finds: a Rule with another name is never made.
struct RuleFields {
  NodeType nodetype = NodeType::Root;
  std::string on_punishment;
  std::uint64_t on_scale = 0;
  std::string off_punishment;
  std::uint64_t off_scale = 0;

  // The fields of a new Rule from converted arguments; ValueError "Unknown on_punishment '{}'"
  // (checked first) or "Unknown off_punishment '{}'" for a name that is none of the five.
  static RuleFields new_(NodeType nodetype, std::string on_punishment, std::uint64_t on_scale,
                         std::string off_punishment, std::uint64_t off_scale);

  // The fields of `object` (valid while it lives); the type-mismatch TypeError naming 'Rule' for
  // any object that is no Rule.
  static const RuleFields& extract(PyObject* object);
};

// The internal rule of `fields`: the punishment functions looked up again by name (they are
// always found, see RuleFields).
rule_manager::rules::Rule try_from(const RuleFields& fields);

// The class (borrowed), made once per process. Throws binding::PythonError if it cannot be made.
PyTypeObject* rule_class();

}  // namespace velmic::python_objects
