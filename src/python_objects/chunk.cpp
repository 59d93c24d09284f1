// Chunk: three read-only attributes, each read making a new str or int, and the representation
// "Chunk(start={}, end={}, content={})" with the text itself, unquoted and unescaped.
#include "python_objects/chunk.h"

#include <string>
#include <utility>

#include "binding/binding.h"

namespace velmic::python_objects {
namespace {

using binding::Ref;

constexpr const char kChunkDoc[] =
    "the Chunk is the user frienlyl wrapper on the output text.\n"
    "it maintains enough context to provide value to the user, or so i hope...";

Ref read_text(const ChunkValue& chunk) {
  return binding::new_str(chunk.text);
}
Ref read_start_index(const ChunkValue& chunk) {
  return binding::new_int(chunk.start_index);
}
Ref read_end_index(const ChunkValue& chunk) {
  return binding::new_int(chunk.end_index);
}

// Builds the text in one std::string, reserving room for the content and the closing parenthesis
// before appending them. Start 0, end 4 and text abcd give Chunk(start=0, end=4, content=abcd).
PyObject* chunk_repr(PyObject* self) noexcept {
  return binding::guard([self] {
    const ChunkValue& chunk = binding::value_of<ChunkValue>(self);
    std::string shown = "Chunk(start=" + std::to_string(chunk.start_index) +
                        ", end=" + std::to_string(chunk.end_index) + ", content=";
    shown.reserve(shown.size() + chunk.text.size() + 1);
    shown.append(chunk.text).push_back(')');
    return binding::new_str(shown);
  });
}

// The all-null entry ends the table, as CPython requires of a getset list.
PyGetSetDef chunk_properties[] = {
    binding::read_only_property("text", binding::property_getter<ChunkValue, read_text>),
    binding::read_only_property("start_index",
                                binding::property_getter<ChunkValue, read_start_index>),
    binding::read_only_property("end_index", binding::property_getter<ChunkValue, read_end_index>),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// There is no Py_tp_new slot, so Python code cannot call Chunk(): objects come only from
// new_chunk_object.
PyType_Slot chunk_slots[] = {
    {Py_tp_doc, const_cast<char*>(kChunkDoc)},
    {Py_tp_dealloc, reinterpret_cast<void*>(binding::dealloc_instance<ChunkValue>)},
    {Py_tp_repr, reinterpret_cast<void*>(chunk_repr)},
    {Py_tp_getset, chunk_properties},
    {0, nullptr},
};

// The dotted name puts the class in module builtins under the name Chunk.
Ref make_chunk_class() {
  return binding::make_class("builtins.Chunk", binding::instance_size<ChunkValue>(), chunk_slots,
                             /*instantiable=*/false);
}

// constinit sets up the holder at compile time; the class itself is made on the first chunk_class
// call.
constinit binding::LazyClass chunk_lazy_class{"Chunk", make_chunk_class};

}  // namespace

PyTypeObject* chunk_class() {
  return chunk_lazy_class.get();
}

// Makes the class first if needed, then moves `value`, text included, into the new instance.
Ref new_chunk_object(ChunkValue value) {
  return binding::new_instance(chunk_class(), std::move(value));
}

}  // namespace velmic::python_objects
