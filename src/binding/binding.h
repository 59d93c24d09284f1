// The binding layer: everything the Python classes of velmic share on top of the CPython API.
// Include this header; each topic lives in its own file.
//
// Errors (python_error.h, entry_guard.h, panic_exception.h)
//   Code below an entry point fails by throwing:
//     binding::PythonError   a Python exception: PythonError(PyExc_TypeError, "message"), or
//                            PythonError::fetch() after a C API call failed. check(ptr) and
//                            check_status(int) throw the latter for you.
//     velmic::ValueError     -> ValueError(message())         (core/errors.h)
//     velmic::InternalFailure-> pyo3_runtime.PanicException(message()), a BaseException
//     std::bad_alloc         -> MemoryError
//   Every entry point's body is `return binding::guard([&] { ...; return ref; });` (work
//   returning Ref gives PyObject*/null; work returning void gives 0/-1). The guard is the one
//   place where C++ exceptions become Python exceptions; Ref and standard containers release
//   everything on the way out.
//   type_mismatch(obj, "str") builds "'int' object is not an instance of 'str'" (or the None
//   form); argument_extraction_error(name, error) adds the note "while processing '{name}'".
//
// Arguments (argument_matching.h, conversions.h)
//   constexpr const char* kParams[] = {"text", "chunk_size", ...};
//   constexpr FunctionDescription kFn{"Chunker", "get_chunks", kParams, /*required=*/2};
//   std::array<PyObject*, N> slots{};                 // borrowed; null = omitted
//   match_arguments(kFn, args, kwargs, slots);        // tp_new form
//   match_fastcall_arguments(kFn, args, nargs, kwnames, slots);   // METH_FASTCALL|METH_KEYWORDS
//   auto v = convert_argument("text", [&] { return utf8_of(slots[0]); });   // adds the note
//   Conversions: utf8_of (str, in place), u64_of (index protocol), bool_of (True/False/NumPy
//   bool), instance_of (a class of ours), check_sequence / sequence_items (a sequence, never a
//   str); new_int, new_str, new_int_list, new_int_rows, new_list back to Python.
//
// Classes (heap_type.h, class_registration.h, process_once.h)
//   An object is an Instance<T>: header + one immutable C++ value T; value_of<T>(obj) reads it,
//   new_instance(type, T{...}) makes one, dealloc_instance<T> is its Py_tp_dealloc.
//   Read-only properties: read_only_property("text", property_getter<T, &read_text>) in a
//   Py_tp_getset table, with `Ref read_text(const T&)`.
//   A class: a PyType_Slot table, make_class("builtins.Name", instance_size<T>(), slots,
//   instantiable) inside a builder `Ref build()`, and
//   `constinit LazyClass name_class{"Name", build};` whose get() makes it once per process
//   (get_for_result() for a class first needed while a result is built). add_class registers a
//   class in the module. ProcessOnce<T> holds any other once-per-process value.
#pragma once

#include "binding/argument_matching.h"
#include "binding/class_registration.h"
#include "binding/conversions.h"
#include "binding/entry_guard.h"
#include "binding/heap_type.h"
#include "binding/panic_exception.h"
#include "binding/process_once.h"
#include "binding/python_error.h"
#include "binding/ref.h"
