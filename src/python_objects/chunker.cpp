// Chunker: the constructor and the get_chunks wrapper match their arguments and convert them in
// parameter order; an omitted optional argument takes its default without conversion. The
// constructor does not read its rules yet, and the request itself (parse, punishments,
// optimiser, cutting) is not wired in: get_chunks stops with an internal failure after its
// arguments have been converted.
#include "python_objects/chunker.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "binding/binding.h"
#include "core/errors.h"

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
constexpr binding::FunctionDescription kGetChunks{"Chunker", "get_chunks", kGetChunksParameters,
                                                  2};

PyObject* chunker_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return binding::guard([=] {
    std::array<PyObject*, 1> arguments{};
    binding::match_arguments(kChunkerNew, args, kwargs, arguments);
    return binding::new_instance(type, ChunkerValue{});
  });
}

// The converted arguments of one get_chunks call; the strings point into the argument objects.
struct GetChunksArguments {
  std::string_view text;
  std::uint64_t chunk_size = 0;
  std::string_view granularity = "characters";
  std::string_view model = "gpt-4o-mini";
  std::uint64_t overlap = 0;
  bool return_vectors = false;
};

GetChunksArguments convert_get_chunks_arguments(const std::array<PyObject*, 6>& arguments) {
  using binding::convert_argument;
  GetChunksArguments converted;
  converted.text = convert_argument("text", [&] { return binding::utf8_of(arguments[0]); });
  converted.chunk_size =
      convert_argument("chunk_size", [&] { return binding::u64_of(arguments[1]); });
  if (arguments[2] != nullptr) {
    converted.granularity =
        convert_argument("granularity", [&] { return binding::utf8_of(arguments[2]); });
  }
  if (arguments[3] != nullptr) {
    converted.model = convert_argument("model", [&] { return binding::utf8_of(arguments[3]); });
  }
  if (arguments[4] != nullptr) {
    converted.overlap = convert_argument("overlap", [&] { return binding::u64_of(arguments[4]); });
  }
  if (arguments[5] != nullptr) {
    converted.return_vectors =
        convert_argument("return_vectors", [&] { return binding::bool_of(arguments[5]); });
  }
  return converted;
}

PyObject* chunker_get_chunks(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) noexcept {
  return binding::guard([=]() -> Ref {
    std::array<PyObject*, 6> arguments{};
    binding::match_fastcall_arguments(kGetChunks, args, nargs, kwnames, arguments);
    [[maybe_unused]] const GetChunksArguments converted = convert_get_chunks_arguments(arguments);
    [[maybe_unused]] const ChunkerValue& chunker = binding::value_of<ChunkerValue>(self);
    throw velmic::InternalFailure("get_chunks: chunking is not built into this module yet");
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

PyTypeObject* chunker_class() { return chunker_lazy_class.get(); }

}  // namespace velmic::python_objects
