// Chunker: construction and the chunking request.
//
// Construction: Chunker(rules=None) takes None, nothing or a sequence of Rule objects (never a
// str), copies every Rule's fields and turns them into internal rules once; requests read only
// that list.
//
// A request, get_chunks, in phases:
//   1. Binding: match the arguments, convert them in parameter order (the text, granularity and
//      model are read in place from the str objects, which outlive the call).
//   2. Structure: MdParser::parse gives the node ranges; RuleManager::build_punishment_vector
//      the cost of starting a chunk at each byte (the built-in rules when the Chunker has none).
//   3. Optimiser: ChunkOptimiser::new_ tokenises the text for `model` whatever the granularity,
//      so a model without a tokenizer is reported before a bad granularity; then the granularity
//      is checked and optimise_chunks picks the chunk starts. Starts lie only at character
//      boundaries: under "characters" at bytes that are no UTF-8 continuation byte, under
//      "tokens" at tokens that do not begin inside a character.
//   4. Cutting: each chunk but the last ends at the next start, moved on by `overlap` bytes or
//      tokens (an end that then falls inside a character moves back to that character's start,
//      never before the next start); the last ends at the end of the text.
//   5. Result: the chunks, with copies of the vectors when asked for, move into a new
//      ChunkedDocument object.
// Everything else that the request made is released on the way out, on success or failure.
#include "python_objects/chunker.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "binding/binding.h"
#include "core/errors.h"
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
constexpr binding::FunctionDescription kGetChunks{"Chunker", "get_chunks", kGetChunksParameters,
                                                  2};

PyObject* chunker_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return binding::guard([=] {
    std::array<PyObject*, 1> arguments{};
    binding::match_arguments(kChunkerNew, args, kwargs, arguments);
    ChunkerValue chunker;
    if (arguments[0] != nullptr && arguments[0] != Py_None) {
      const std::vector<RuleFields> fields = binding::convert_argument("rules", [&] {
        return binding::sequence_items(arguments[0], RuleFields::extract);
      });
      chunker.rules.reserve(fields.size());
      for (const RuleFields& rule : fields) chunker.rules.push_back(try_from(rule));
    }
    return binding::new_instance(type, std::move(chunker));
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
  return binding::guard([=] {
    std::array<PyObject*, 6> arguments{};
    binding::match_fastcall_arguments(kGetChunks, args, nargs, kwnames, arguments);
    const GetChunksArguments a = convert_get_chunks_arguments(arguments);
    return new_chunked_document_object(binding::value_of<ChunkerValue>(self).get_chunks(
        a.text, a.chunk_size, a.granularity, a.model, a.overlap, a.return_vectors));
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

ChunkedDocumentValue ChunkerValue::get_chunks(std::string_view, std::uint64_t, std::string_view,
                                              std::string_view, std::uint64_t, bool) const {
  throw velmic::InternalFailure("get_chunks: the chunk optimiser is not built into this module yet");
}

PyTypeObject* chunker_class() { return chunker_lazy_class.get(); }

}  // namespace velmic::python_objects
