#include "python_objects/chunk.h"

#include "binding/binding.h"

namespace velmic::python_objects {
namespace {

constexpr const char kChunkDoc[] =
    "the Chunk is the user frienlyl wrapper on the output text.\n"
    "it maintains enough context to provide value to the user, or so i hope...";

PyType_Slot chunk_slots[] = {
    {Py_tp_doc, const_cast<char*>(kChunkDoc)},
    {Py_tp_dealloc, reinterpret_cast<void*>(binding::dealloc_instance<ChunkValue>)},
    {0, nullptr},
};

binding::Ref make_chunk_class() {
  return binding::make_class("builtins.Chunk", binding::instance_size<ChunkValue>(), chunk_slots,
                             /*instantiable=*/false);
}

constinit binding::LazyClass chunk_lazy_class{"Chunk", make_chunk_class};

}  // namespace

PyTypeObject* chunk_class() { return chunk_lazy_class.get(); }

}  // namespace velmic::python_objects
