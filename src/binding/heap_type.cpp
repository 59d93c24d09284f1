/*
 * Makes class objects from type specifications. Each LazyClass makes its class once through its
 * ProcessOnce, which keeps the new reference as a borrowed pointer that is never released.
 */
#include "binding/heap_type.h"

#include <string>

#include "core/errors.h"

namespace velmic::binding {

Ref make_class(const char* qualified_name, int basic_size, PyType_Slot* slots, bool instantiable) {
  PyType_Spec spec = {
      qualified_name,
      basic_size,
      0,
      static_cast<unsigned int>(Py_TPFLAGS_DEFAULT |
                                (instantiable ? 0 : Py_TPFLAGS_DISALLOW_INSTANTIATION)),
      slots,
  };
  return check(PyType_FromSpec(&spec));
}

PyTypeObject* LazyClass::get() {
  return class_.get([this] { return reinterpret_cast<PyTypeObject*>(build_().release()); });
}

PyTypeObject* LazyClass::get_for_result() {
  try {
    return get();
  } catch (PythonError& error) {
    std::move(error).restore();
    // The hook reports and clears the restored error, so the internal failure thrown next is the
    // only error the call raises.
    PyErr_FormatUnraisable("Exception ignored while initializing class %s", name_);
    throw velmic::InternalFailure(std::string("An error occurred while initializing class ") +
                                  name_);
  }
}

}  // namespace velmic::binding
