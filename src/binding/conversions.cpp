#include "binding/conversions.h"

#include <algorithm>

namespace velmic::binding {

std::string_view utf8_of(PyObject* object) {
  if (!PyUnicode_Check(object)) throw type_mismatch(object, "str");
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(object, &size);
  if (text == nullptr) throw PythonError::fetch();
  return {text, static_cast<std::size_t>(size)};
}

std::uint64_t u64_of(PyObject* object) {
  Ref index = check(PyNumber_Index(object));
  const unsigned long long value = PyLong_AsUnsignedLongLong(index.get());
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    throw PythonError::fetch();
  }
  return value;
}

namespace {

// A NumPy boolean scalar: its class is named "bool_" or "bool" in the module "numpy".
// A class whose names cannot be read is not one.
bool is_numpy_bool(PyObject* object) {
  PyTypeObject* type = Py_TYPE(object);
  Ref module = Ref::steal(PyType_GetModuleName(type));
  Ref name = module ? Ref::steal(PyType_GetName(type)) : Ref();
  if (!name) {
    PyErr_Clear();
    return false;
  }
  return PyUnicode_Check(module.get()) &&
         PyUnicode_CompareWithASCIIString(module.get(), "numpy") == 0 &&
         (PyUnicode_CompareWithASCIIString(name.get(), "bool_") == 0 ||
          PyUnicode_CompareWithASCIIString(name.get(), "bool") == 0);
}

}  // namespace

bool bool_of(PyObject* object) {
  if (object == Py_True) return true;
  if (object == Py_False) return false;
  if (!is_numpy_bool(object)) throw type_mismatch(object, "bool");
  const int truth = PyObject_IsTrue(object);
  check_status(truth);
  return truth == 1;
}

PyObject* instance_of(PyObject* object, PyTypeObject* type, const char* qualname) {
  if (!PyObject_TypeCheck(object, type)) throw type_mismatch(object, qualname);
  return object;
}

std::size_t check_sequence(PyObject* object) {
  if (PyUnicode_Check(object)) throw PythonError(PyExc_TypeError, "Can't extract `str` to `Vec`");
  if (!PySequence_Check(object)) throw type_mismatch(object, "Sequence");
  // The length only reserves room. A failing __len__ is ignored, and a huge one (range(2**62))
  // must not turn into a failed allocation before the first item has been looked at.
  constexpr Py_ssize_t kMaxReservation = 1 << 16;
  const Py_ssize_t size = PyObject_Size(object);
  if (size < 0) {
    PyErr_Clear();
    return 0;
  }
  return static_cast<std::size_t>(std::min(size, kMaxReservation));
}

Ref new_int(std::uint64_t value) {
  return check(PyLong_FromUnsignedLongLong(value));
}

Ref new_str(std::string_view text) {
  return check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}

Ref new_int_list(std::span<const std::uint64_t> values) {
  return new_list(values, new_int);
}

Ref new_int_rows(std::span<const std::vector<std::uint64_t>> rows) {
  return new_list(rows, [](const std::vector<std::uint64_t>& row) { return new_int_list(row); });
}

}  // namespace velmic::binding
