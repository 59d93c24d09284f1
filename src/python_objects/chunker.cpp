// Chunker: construction and the chunking request.
//
// Construction: Chunker(rules=None) takes None, nothing or a sequence of Rule objects (never a
// str) and turns every Rule into an internal rule once, its punishment functions looked up by
// name; requests read only that list.
//
// A request, get_chunks: the arguments are matched and converted in parameter order into a
// chunk_optimiser::ChunkingRequest (the text, granularity and model are read in place from the
// str objects, which outlive the call), with the Chunker's rules, or none for the built-in rules
// when it has none. chunk_optimiser::chunk_text runs the request; its result moves into a new
// ChunkedDocument object. Its typed failures reach Python through the entry guard.
#include "python_objects/chunker.h"

#include <array>
#include <span>
#include <utility>

#include "binding/binding.h"
#include "chunk_optimiser/chunking_request.h"
#include "python_objects/chunked_document.h"
#include "python_objects/rule.h"

namespace velmic::python_objects {
namespace {

using binding::Ref;

constexpr const char kChunkerDoc[] =
    "Chunker(rules=None)\n--\n\n"
    "chunker is the wrapper on the logic for splitting text\n"
    "it will become more elaborate with time, but theres a chance the users wont love it for that";

constexpr const char kGetChunksDoc[] =
    "get_chunks($self, text, chunk_size, granularity=\"characters\", model=\"gpt-4o-mini\", "
    "overlap=0, return_vectors=False)\n--\n\n"
    "split text using the power of wonderous mathematics";

constexpr const char* kChunkerParameters[] = {"rules"};
constexpr binding::FunctionDescription kChunkerNew{"Chunker", "__new__", kChunkerParameters, 0};

constexpr const char* kGetChunksParameters[] = {"text",  "chunk_size", "granularity",
                                                "model", "overlap",    "return_vectors"};
constexpr binding::FunctionDescription kGetChunks{"Chunker", "get_chunks", kGetChunksParameters, 2};

PyObject* chunker_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return binding::guard([=] {
    std::array<PyObject*, 1> arguments{};
    binding::match_arguments(kChunkerNew, args, kwargs, arguments);
    ChunkerValue chunker;
    if (arguments[0] != nullptr && arguments[0] != Py_None) {
      chunker.rules = binding::convert_argument("rules", [&] {
        return binding::sequence_items(
            arguments[0], [](PyObject* item) { return try_from(RuleFields::extract(item)); });
      });
    }
    return binding::new_instance(type, std::move(chunker));
  });
}

// Converts the argument in `slot` into `value`, unless the caller left it out: then `value` keeps
// its default, unconverted.
template <class T, class Convert>
void convert_optional(std::string_view name, PyObject* slot, T& value, Convert convert) {
  if (slot != nullptr) value = binding::convert_argument(name, [&] { return convert(slot); });
}

// The request of one get_chunks call, without rules; the strings point into the argument objects.
chunk_optimiser::ChunkingRequest convert_get_chunks_arguments(
    const std::array<PyObject*, 6>& arguments) {
  using binding::convert_argument;
  chunk_optimiser::ChunkingRequest request;
  request.text = convert_argument("text", [&] { return binding::utf8_of(arguments[0]); });
  request.chunk_size =
      convert_argument("chunk_size", [&] { return binding::u64_of(arguments[1]); });
  convert_optional("granularity", arguments[2], request.granularity, binding::utf8_of);
  convert_optional("model", arguments[3], request.model, binding::utf8_of);
  convert_optional("overlap", arguments[4], request.overlap, binding::u64_of);
  convert_optional("return_vectors", arguments[5], request.return_vectors, binding::bool_of);
  return request;
}

PyObject* chunker_get_chunks(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) noexcept {
  return binding::guard([=] {
    std::array<PyObject*, 6> arguments{};
    binding::match_fastcall_arguments(kGetChunks, args, nargs, kwnames, arguments);
    chunk_optimiser::ChunkingRequest request = convert_get_chunks_arguments(arguments);
    const ChunkerValue& chunker = binding::value_of<ChunkerValue>(self);
    if (!chunker.rules.empty()) {
      request.rules = std::span<const rule_manager::rules::Rule>(chunker.rules);
    }
    return new_chunked_document_object(chunk_optimiser::chunk_text(request));
  });
}

PyMethodDef chunker_methods[] = {
    {"get_chunks", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(chunker_get_chunks)),
     METH_FASTCALL | METH_KEYWORDS, kGetChunksDoc},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot chunker_slots[] = {
    {Py_tp_doc, const_cast<char*>(kChunkerDoc)},
    {Py_tp_new, reinterpret_cast<void*>(chunker_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(binding::dealloc_instance<ChunkerValue>)},
    {Py_tp_methods, chunker_methods},
    {0, nullptr},
};

Ref make_chunker_class() {
  return binding::make_class("builtins.Chunker", binding::instance_size<ChunkerValue>(),
                             chunker_slots, /*instantiable=*/true);
}

constinit binding::LazyClass chunker_lazy_class{"Chunker", make_chunker_class};

}  // namespace

PyTypeObject* chunker_class() {
  return chunker_lazy_class.get();
}

}  // namespace velmic::python_objects
