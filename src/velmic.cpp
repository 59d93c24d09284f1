// The module velmic: multi-phase initialisation, an empty docstring, no state and no functions.
// The exec step registers the four public classes; their class objects are made once per
// process, so a second import (after removing the module from sys.modules) registers the same
// objects. The module declares that it does not need the global interpreter lock.
#include <Python.h>

#include "binding/binding.h"
#include "python_objects/chunk.h"
#include "python_objects/chunker.h"
#include "python_objects/node_type.h"
#include "python_objects/rule.h"

namespace {

int exec_module(PyObject* module) noexcept {
  return velmic::binding::guard([module] {
    using velmic::binding::add_class;
    if (!PyModule_Check(module)) throw velmic::binding::type_mismatch(module, "module");
    add_class(module, "Chunk", velmic::python_objects::chunk_class);
    add_class(module, "Chunker", velmic::python_objects::chunker_class);
    add_class(module, "PyNodeType", velmic::python_objects::node_type_class);
    add_class(module, "Rule", velmic::python_objects::rule_class);
  });
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
    {Py_mod_gil, Py_MOD_GIL_NOT_USED},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "velmic", "", 0, nullptr, module_slots, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_velmic() {
  return PyModuleDef_Init(&module_def);
}
