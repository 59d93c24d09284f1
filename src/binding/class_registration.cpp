/*
 * Registers one class in a module: the class is obtained first, then its name is appended to the
 * module's __all__, and last the module attribute of that name is set. A failure to make the class
 * becomes a RuntimeError whose cause is the interpreter's error, and it stops the call before
 * __all__ is read or changed.
 */
#include "binding/class_registration.h"

#include <string>

#include "binding/conversions.h"
#include "core/errors.h"

namespace velmic::binding {
namespace {

// The RuntimeError of a class that could not be made, with the interpreter's error as cause.
PythonError class_initialization_error(const char* name, PythonError cause) {
  Ref message = check(PyUnicode_FromFormat("An error occurred while initializing class %s", name));
  Ref error = check(PyObject_CallOneArg(PyExc_RuntimeError, message.get()));
  // exception() can return null when the cause object cannot be made; the RuntimeError is then
  // returned without a cause.
  if (PyObject* cause_object = cause.exception()) {
    // PyException_SetCause takes over a reference, so a further one is borrowed and released to it
    // while `cause` keeps its own.
    PyException_SetCause(error.get(), Ref::borrow(cause_object).release());
  }
  return PythonError(std::move(error));
}

// The module's __all__, made as a new empty list if the module has none.
Ref all_list(PyObject* module) {
  PyObject* found = nullptr;
  // A missing attribute leaves `found` null with status 0; any other lookup error gives -1 and is
  // thrown.
  check_status(PyObject_GetOptionalAttrString(module, "__all__", &found));
  if (found == nullptr) {
    Ref list = check(PyList_New(0));
    check_status(PyObject_SetAttrString(module, "__all__", list.get()));
    return list;
  }
  Ref all = Ref::steal(found);
  if (!PyList_Check(all.get())) throw type_mismatch(all.get(), "list");
  return all;
}

}  // namespace

void add_class(PyObject* module, const char* name, PyTypeObject* (*get_class)()) {
  PyTypeObject* type = nullptr;
  try {
    type = get_class();
  } catch (PythonError& error) {
    throw class_initialization_error(name, std::move(error));
  }
  Ref name_object = new_str(name);
  Ref all = all_list(module);
  if (PyList_Append(all.get(), name_object.get()) < 0) {
    // The append's error is fetched so that its text can be added to the failure message.
    PythonError error = PythonError::fetch();
    std::string text = "could not append __name__ to __all__";
    if (PyObject* exception = error.exception()) {
      if (Ref description = Ref::steal(PyObject_Str(exception))) {
        Py_ssize_t size = 0;
        if (const char* utf8 = PyUnicode_AsUTF8AndSize(description.get(), &size)) {
          text.append(": ").append(utf8, static_cast<std::size_t>(size));
        }
      }
    }
    // PyObject_Str or the UTF-8 read may have set a new exception; clearing it leaves the internal
    // failure as the only error raised.
    PyErr_Clear();
    throw velmic::InternalFailure(text);
  }
  // If this fails, the name already sits in __all__.
  check_status(PyObject_SetAttr(module, name_object.get(), reinterpret_cast<PyObject*>(type)));
}

}  // namespace velmic::binding
