// Conversions between Python objects and the system's values.
//
// From Python (each throws PythonError; wrap a parameter's conversion in `convert_argument` so
// that its error carries the note "while processing '{name}'"):
//   utf8_of         str or subclass -> its UTF-8 text, read where the interpreter keeps it
//                   (valid while the object lives); TypeError "... not an instance of 'str'",
//                   or the interpreter's UnicodeEncodeError for a lone surrogate
//   u64_of          int, bool or any object with __index__ -> unsigned 64-bit; the interpreter's
//                   TypeError (no integer) or OverflowError (negative, too large)
//   bool_of         exactly True or False, or a NumPy boolean scalar -> bool; TypeError
//                   "... not an instance of 'bool'" otherwise (0, 1 and None included)
//   instance_of     an instance of a class made here -> the object; type-mismatch TypeError
//   sequence_items  a sequence (never a str) -> one converted value per item, in iteration order
// To Python (each returns a new reference or throws):
//   new_int, new_str, new_int_list, new_int_rows, new_list
#pragma once

#include <Python.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binding/python_error.h"
#include "binding/ref.h"

namespace velmic::binding {

std::string_view utf8_of(PyObject* object);
std::uint64_t u64_of(PyObject* object);
bool bool_of(PyObject* object);

// `object` itself when it is an instance of `type`; else the type-mismatch TypeError naming
// `qualname` (the class's __qualname__).
PyObject* instance_of(PyObject* object, PyTypeObject* type, const char* qualname);

// Runs the conversion of parameter `name`; a PythonError it throws gets the note
// "while processing '{name}'".
template <class Convert>
auto convert_argument(std::string_view name, Convert&& convert) {
  try {
    return std::forward<Convert>(convert)();
  } catch (PythonError& error) {
    throw argument_extraction_error(name, std::move(error));
  }
}

// Checks that `object` may be read as a sequence: a str (or subclass) fails with TypeError
// "Can't extract `str` to `Vec`", an object that fails PySequence_Check with the type-mismatch
// TypeError naming 'Sequence'. Returns a hint for how many items to expect (0 if unknown).
std::size_t check_sequence(PyObject* object);

// The items of the sequence `object`, each passed (borrowed) through `convert_item`, in
// iteration order. Fails as `check_sequence`, with an exception raised by the iteration, or with
// the first error of `convert_item`; items after a failure are not looked at.
template <class ConvertItem>
auto sequence_items(PyObject* object, ConvertItem&& convert_item) {
  using Item = decltype(convert_item(object));
  std::vector<Item> items;
  items.reserve(check_sequence(object));
  Ref iterator = check(PyObject_GetIter(object));
  for (;;) {
    PyObject* next = nullptr;
    const int status = PyIter_NextItem(iterator.get(), &next);
    check_status(status);
    if (status == 0) break;
    Ref item = Ref::steal(next);
    items.push_back(convert_item(item.get()));
  }
  return items;
}

Ref new_int(std::uint64_t value);
// `text` must be valid UTF-8.
Ref new_str(std::string_view text);
Ref new_int_list(std::span<const std::uint64_t> values);
Ref new_int_rows(std::span<const std::vector<std::uint64_t>> rows);

// A new list holding `make_item(element)` (a Ref) for each element of `elements`, in order.
template <class Elements, class MakeItem>
Ref new_list(Elements&& elements, MakeItem&& make_item) {
  Ref list = check(PyList_New(static_cast<Py_ssize_t>(std::size(elements))));
  Py_ssize_t index = 0;
  for (auto&& element : elements) {
    PyList_SET_ITEM(list.get(), index++, make_item(element).release());
  }
  return list;
}

}  // namespace velmic::binding
