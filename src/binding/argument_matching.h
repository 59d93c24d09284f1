// Argument matching: fills one slot per parameter of a Python callable from its positional and
// keyword arguments, or fails with the TypeError of a wrong argument list.
//
// Every parameter may be given by position or by keyword; the first `required` are required;
// no callable takes further positional or keyword arguments. Matching runs in three steps, so
// their errors come in this order:
//   1. positional arguments fill the parameters from the first on; more than there are
//      parameters: "{name} takes {n} positional arguments but {k} {was|were} given" (every
//      parameter required) or "{name} takes from {required} to {n} positional arguments but ...";
//   2. keywords, in the caller's order, fill the parameter of that name: a filled one fails with
//      "{name} got multiple values for argument '{p}'", an unknown name with
//      "{name} got an unexpected keyword argument '{k}'"; the first offending keyword decides;
//   3. required parameters still empty: "{name} missing {m} required positional
//      {argument|arguments}: 'a', 'b' and 'c'" style lists ("'a'", "'a' and 'b'",
//      "'a', 'b', and 'c'").
// {name} is "{class}.{function}()". Slots hold borrowed references (the caller's arguments live
// for the whole call) and stay null for parameters the caller left out: only those take their
// default; an explicit None is an argument like any other.
#pragma once

#include <Python.h>

#include <cstddef>
#include <span>

namespace velmic::binding {

// The parameter table of one callable.
struct FunctionDescription {
  const char* class_name;
  const char* function_name;
  std::span<const char* const> parameters;  // in order
  std::size_t required;                     // how many leading parameters are required
};

// Calling form of tp_new: a tuple of positional arguments and a dict of keywords (or null).
// `slots` has one entry per parameter.
void match_arguments(const FunctionDescription& function, PyObject* args, PyObject* kwargs,
                     std::span<PyObject*> slots);

// Calling form METH_FASTCALL | METH_KEYWORDS: `nargs` positional arguments in `args`, followed by
// one value per name of the tuple `kwnames` (or null).
void match_fastcall_arguments(const FunctionDescription& function, PyObject* const* args,
                              Py_ssize_t nargs, PyObject* kwnames, std::span<PyObject*> slots);

}  // namespace velmic::binding
