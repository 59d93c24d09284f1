// Module definition of velmic: multi-phase initialisation, no state.
#include <Python.h>

namespace {
PyModuleDef_Slot module_slots[] = {
    {Py_mod_gil, Py_MOD_GIL_NOT_USED},
    {0, nullptr},
};
PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "velmic", "", 0, nullptr, module_slots,
                          nullptr, nullptr, nullptr};
}  // namespace

PyMODINIT_FUNC PyInit_velmic() { return PyModuleDef_Init(&module_def); }
