// ChunkedDocument: three read-only attributes and the representation
// "ChunkedDocument(chunk_count={})". Nothing is cached: every read of `chunks` makes new Chunk
// objects with their own copies of the texts, every read of the vectors new lists of ints.
#include "python_objects/chunked_document.h"

#include <string>
#include <utility>

#include "binding/binding.h"

namespace velmic::python_objects {
namespace {

using binding::Ref;

constexpr const char kChunkedDocumentDoc[] =
    "chunked document contains everything a muzungu needs to recieve their chunks.";

// new_chunk_object takes its ChunkValue by value, so each chunk is copied out of the document,
// which keeps its own chunks for later reads.
Ref read_chunks(const ChunkedDocumentValue& document) {
  return binding::new_list(document.chunks,
                           [](const ChunkValue& chunk) { return new_chunk_object(chunk); });
}

// An empty optional, as when the vectors were not asked for, reads as None; Ref::borrow gives the
// caller its own reference to it.
Ref read_punishments(const ChunkedDocumentValue& document) {
  if (!document.punishments) return Ref::borrow(Py_None);
  return binding::new_int_list(*document.punishments);
}

// Same rule as punishments: None when absent, otherwise one list of ints per row.
Ref read_punishment_breakdown(const ChunkedDocumentValue& document) {
  if (!document.punishment_breakdown) return Ref::borrow(Py_None);
  return binding::new_int_rows(*document.punishment_breakdown);
}

// Reads only chunks.size(), so the length of the texts never affects the repr; three chunks give
// ChunkedDocument(chunk_count=3).
PyObject* chunked_document_repr(PyObject* self) noexcept {
  return binding::guard([self] {
    const ChunkedDocumentValue& document = binding::value_of<ChunkedDocumentValue>(self);
    return binding::new_str(
        "ChunkedDocument(chunk_count=" + std::to_string(document.chunks.size()) + ")");
  });
}

// Three getters, closed by the all-null entry that CPython needs to find the end of the table.
PyGetSetDef chunked_document_properties[] = {
    binding::read_only_property("chunks",
                                binding::property_getter<ChunkedDocumentValue, read_chunks>),
    binding::read_only_property("punishments",
                                binding::property_getter<ChunkedDocumentValue, read_punishments>),
    binding::read_only_property(
        "punishment_breakdown",
        binding::property_getter<ChunkedDocumentValue, read_punishment_breakdown>),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// There is no Py_tp_new slot, so ChunkedDocument() cannot be called from Python.
PyType_Slot chunked_document_slots[] = {
    {Py_tp_doc, const_cast<char*>(kChunkedDocumentDoc)},
    {Py_tp_dealloc, reinterpret_cast<void*>(binding::dealloc_instance<ChunkedDocumentValue>)},
    {Py_tp_repr, reinterpret_cast<void*>(chunked_document_repr)},
    {Py_tp_getset, chunked_document_properties},
    {0, nullptr},
};

Ref make_chunked_document_class() {
  return binding::make_class("builtins.ChunkedDocument",
                             binding::instance_size<ChunkedDocumentValue>(), chunked_document_slots,
                             /*instantiable=*/false);
}

// Unlike the other classes here, this holder is reached only through get_for_result below.
constinit binding::LazyClass chunked_document_lazy_class{"ChunkedDocument",
                                                         make_chunked_document_class};

}  // namespace

// The result is moved whole into the instance, leaving the caller's `value` moved-from.
Ref new_chunked_document_object(ChunkedDocumentValue value) {
  return binding::new_instance(chunked_document_lazy_class.get_for_result(), std::move(value));
}

}  // namespace velmic::python_objects
