// Argument matching for both calling forms. The two entry points differ only in how they walk
// the keywords; positional filling, keyword placement and the final check of required
// parameters are shared, and so are the message templates.
#include "binding/argument_matching.h"

#include <string>

#include "binding/python_error.h"

namespace velmic::binding {
namespace {

std::string callable_name(const FunctionDescription& function) {
  return std::string(function.class_name) + "." + function.function_name + "()";
}

// Fails when more positional arguments are given than there are parameters.
void fill_positional(const FunctionDescription& function, PyObject* const* args, Py_ssize_t nargs,
                     std::span<PyObject*> slots) {
  const std::size_t given = static_cast<std::size_t>(nargs);
  const std::size_t parameter_count = function.parameters.size();
  if (given > parameter_count) {
    std::string message = callable_name(function) + " takes ";
    if (function.required == parameter_count) {
      message += std::to_string(parameter_count);
    } else {
      message +=
          "from " + std::to_string(function.required) + " to " + std::to_string(parameter_count);
    }
    message += " positional arguments but " + std::to_string(given) +
               (given == 1 ? " was given" : " were given");
    throw PythonError(PyExc_TypeError, std::move(message));
  }
  for (std::size_t i = 0; i < given; ++i) slots[i] = args[i];
}

// Puts one keyword argument into the slot of its parameter, or fails.
void fill_keyword(const FunctionDescription& function, PyObject* keyword, PyObject* value,
                  std::span<PyObject*> slots) {
  for (std::size_t i = 0; i < function.parameters.size(); ++i) {
    const char* parameter = function.parameters[i];
    if (PyUnicode_Check(keyword) &&
        PyUnicode_EqualToUTF8AndSize(
            keyword, parameter,
            static_cast<Py_ssize_t>(std::char_traits<char>::length(parameter)))) {
      if (slots[i] != nullptr) {
        throw PythonError(
            PyExc_TypeError,
            callable_name(function) + " got multiple values for argument '" + parameter + "'");
      }
      slots[i] = value;
      return;
    }
  }
  // The keyword as the caller spelled it, which may hold any character (even a lone surrogate),
  // so the message is formatted by the interpreter.
  const std::string name = callable_name(function);
  Ref message = check(
      PyUnicode_FromFormat("%s got an unexpected keyword argument '%S'", name.c_str(), keyword));
  throw PythonError(check(PyObject_CallOneArg(PyExc_TypeError, message.get())));
}

// Fails naming every required parameter that is still empty, in parameter order.
void check_required(const FunctionDescription& function, std::span<PyObject*> slots) {
  std::size_t missing_count = 0;
  for (std::size_t i = 0; i < function.required; ++i) missing_count += slots[i] == nullptr;
  if (missing_count == 0) return;

  std::string names;
  std::size_t listed = 0;
  for (std::size_t i = 0; i < function.required; ++i) {
    if (slots[i] != nullptr) continue;
    if (listed > 0) {
      if (listed + 1 < missing_count) {
        names += ", ";
      } else {
        names += missing_count == 2 ? " and " : ", and ";
      }
    }
    names += '\'';
    names += function.parameters[i];
    names += '\'';
    ++listed;
  }
  throw PythonError(PyExc_TypeError, callable_name(function) + " missing " +
                                         std::to_string(missing_count) + " required positional " +
                                         (missing_count == 1 ? "argument" : "arguments") + ": " +
                                         names);
}

}  // namespace

void match_arguments(const FunctionDescription& function, PyObject* args, PyObject* kwargs,
                     std::span<PyObject*> slots) {
  fill_positional(function, reinterpret_cast<PyTupleObject*>(args)->ob_item, PyTuple_GET_SIZE(args),
                  slots);
  if (kwargs != nullptr) {
    // The dict is the call's own (the interpreter builds it), so no other code changes it while
    // it is walked.
    Py_ssize_t position = 0;
    PyObject* keyword = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(kwargs, &position, &keyword, &value)) {
      fill_keyword(function, keyword, value, slots);
    }
  }
  check_required(function, slots);
}

void match_fastcall_arguments(const FunctionDescription& function, PyObject* const* args,
                              Py_ssize_t nargs, PyObject* kwnames, std::span<PyObject*> slots) {
  fill_positional(function, args, nargs, slots);
  if (kwnames != nullptr) {
    const Py_ssize_t keyword_count = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t i = 0; i < keyword_count; ++i) {
      fill_keyword(function, PyTuple_GET_ITEM(kwnames, i), args[nargs + i], slots);
    }
  }
  check_required(function, slots);
}

}  // namespace velmic::binding
