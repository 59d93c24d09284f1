// Heap types: the class objects of the module and the objects that carry a C++ value.
//
// Every class is made from a type specification under the name "builtins.<Name>" (so its
// __module__ is "builtins"), derives from object, cannot be subclassed, has no instance dict and
// no weak references, and is not an immutable type (Python code may change its namespace).
// Classes that Python code may not call (Chunk, ChunkedDocument, PyNodeType) are made with
// `instantiable` false. Properties are read-only and carry no docstring.
//
// An object of such a class is an Instance<T>: the object header followed by one C++ value that
// is set when the object is made and never changes afterwards, so concurrent readers need no
// lock. Its tp_dealloc is dealloc_instance<T>.
//
// A LazyClass makes its class object once per process, on first use (process_once.h).
#pragma once

#include <Python.h>

#include <new>
#include <type_traits>
#include <utility>

#include "binding/entry_guard.h"
#include "binding/process_once.h"
#include "binding/python_error.h"
#include "binding/ref.h"

namespace velmic::binding {

// Makes a class from `slots` (terminated by {0, nullptr}) with the conventions above.
// `qualified_name` is "builtins.<Name>" and must live for the process. Returns a new reference.
Ref make_class(const char* qualified_name, int basic_size, PyType_Slot* slots, bool instantiable);

template <class T>
struct Instance {
  PyObject_HEAD T value;
};

template <class T>
constexpr int instance_size() {
  return static_cast<int>(sizeof(Instance<T>));
}

// The value of `object`, which must be an instance of a class made for T.
template <class T>
const T& value_of(PyObject* object) {
  return reinterpret_cast<Instance<T>*>(object)->value;
}

// A new object of `type` (a class made for T) holding `value`.
template <class T>
Ref new_instance(PyTypeObject* type, T value) {
  static_assert(std::is_nothrow_move_constructible_v<T>);
  PyObject* object = type->tp_alloc(type, 0);
  if (object == nullptr) throw PythonError::fetch();
  new (&reinterpret_cast<Instance<T>*>(object)->value) T(std::move(value));
  return Ref::steal(object);
}

// tp_dealloc of a class made for T: destroys the value, frees the object, releases the class.
template <class T>
void dealloc_instance(PyObject* object) noexcept {
  PyTypeObject* type = Py_TYPE(object);
  reinterpret_cast<Instance<T>*>(object)->value.~T();
  type->tp_free(object);
  Py_DECREF(type);
}

// The getter of a read-only property: `Read` turns the object's value into a new Python object.
template <class T, Ref (*Read)(const T&)>
PyObject* property_getter(PyObject* self, void*) noexcept {
  return guard([self] { return Read(value_of<T>(self)); });
}

// A read-only property without a docstring, for the tp_getset table.
constexpr PyGetSetDef read_only_property(const char* name, getter get) {
  return PyGetSetDef{name, get, nullptr, nullptr, nullptr};
}

// A class object made once per process by `build` (which returns a new reference or throws).
class LazyClass {
 public:
  constexpr LazyClass(const char* name, Ref (*build)()) : name_(name), build_(build) {}

  // The class (borrowed); throws the interpreter's error if it cannot be made.
  PyTypeObject* get();

  // For a class first needed while a result is built: if it cannot be made, the interpreter's
  // error goes to the hook for unraisable exceptions and the call stops with the internal failure
  // "An error occurred while initializing class {name}".
  PyTypeObject* get_for_result();

 private:
  const char* name_;
  Ref (*build_)();
  ProcessOnce<PyTypeObject*> class_;
};

}  // namespace velmic::binding
