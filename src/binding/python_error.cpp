/*
 * Implements the error value: fetching and restoring the interpreter's exception, making the
 * exception object lazily from class and message, adding notes, and building the type-mismatch and
 * argument-extraction errors.
 */
#include "binding/python_error.h"

namespace velmic::binding {

PythonError PythonError::fetch() {
  PyObject* raised = PyErr_GetRaisedException();
  if (raised == nullptr) {
    // A failure return without a set exception still yields an error, so callers never have to
    // handle a null exception.
    return PythonError(PyExc_SystemError, "error return without exception set");
  }
  return PythonError(Ref::steal(raised));
}

void PythonError::restore() && {
  if (exception_) {
    // The object is handed to the interpreter; this error is empty afterwards.
    PyErr_SetRaisedException(exception_.release());
  } else {
    PyErr_SetString(class_, message_.c_str());
  }
}

PyObject* PythonError::exception() {
  if (!exception_) {
    // Raising and fetching makes the exception object exactly as a raise from Python would; if
    // that fails (memory), the failure is what was fetched, and it replaces this error.
    PyErr_SetString(class_, message_.c_str());
    exception_ = Ref::steal(PyErr_GetRaisedException());
  }
  return exception_.get();
}

void PythonError::add_note(std::string_view note) {
  PyObject* exception_object = exception();
  // A null object leaves nothing to annotate, and the note is dropped.
  if (exception_object == nullptr) return;
  Ref text =
      Ref::steal(PyUnicode_FromStringAndSize(note.data(), static_cast<Py_ssize_t>(note.size())));
  Ref result;
  if (text) result = Ref::steal(PyObject_CallMethod(exception_object, "add_note", "O", text.get()));
  // A failed note is cleared so that the original error, not the note's, is raised.
  if (!result) PyErr_Clear();
}

PythonError type_mismatch(PyObject* object, const char* expected_qualname) {
  Ref message;
  // None has its own wording instead of "'NoneType' object ...".
  if (object == Py_None) {
    message =
        Ref::steal(PyUnicode_FromFormat("'None' is not an instance of '%s'", expected_qualname));
  } else {
    Ref qualname = check(PyType_GetQualName(Py_TYPE(object)));
    message = Ref::steal(PyUnicode_FromFormat("'%U' object is not an instance of '%s'",
                                              qualname.get(), expected_qualname));
  }
  // If the message cannot be made, the error that prevented it, such as MemoryError, is returned
  // instead.
  if (!message) return PythonError::fetch();
  PyObject* exception = PyObject_CallOneArg(PyExc_TypeError, message.get());
  if (exception == nullptr) return PythonError::fetch();
  return PythonError(Ref::steal(exception));
}

// The note goes onto the same exception object, so for a name such as text the raised error
// carries "while processing 'text'".
PythonError argument_extraction_error(std::string_view name, PythonError error) {
  std::string note = "while processing '";
  note.append(name);
  note += '\'';
  error.add_note(note);
  return error;
}

}  // namespace velmic::binding
