// Chunker: construction and the chunking request.
//
// Construction: Chunker(rules=None) takes None, nothing or a sequence of Rule objects (never a
// str) and turns every Rule into an internal rule once, its punishment functions looked up by
// name; requests read only that list.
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
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "binding/binding.h"
#include "chunk_optimiser/chunk_optimiser.h"
#include "core/errors.h"
#include "md_parser/md_parser.h"
#include "python_objects/rule.h"
#include "rule_manager/rule_manager.h"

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

// True for a UTF-8 continuation byte (0x80 to 0xBF): one that no character starts with.
bool is_continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// True when `position` splits no character of `text`: 0, the end, or a byte that is no
// continuation byte. Positions beyond the end are none.
bool is_char_boundary(std::string_view text, std::uint64_t position) {
  if (position == 0 || position == text.size()) return true;
  return position < text.size() && !is_continuation(text[position]);
}

// One flag per byte of `text`, true where a character starts; none at all (no restriction) for a
// text of ASCII characters only, where every byte starts one.
std::unique_ptr<bool[]> character_starts(std::string_view text) {
  if (std::none_of(text.begin(), text.end(), is_continuation)) return nullptr;
  auto starts = std::make_unique_for_overwrite<bool[]>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) starts[i] = !is_continuation(text[i]);
  return starts;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

// The end of the chunk that precedes the chunk starting at `next`: `overlap` bytes ("characters",
// token_offsets empty) or tokens past `next`, capped at the end of the text, moved back to the
// start of the character it falls in. `next` is a character boundary, so the end stays >= next.
std::uint64_t overlapped_end(std::string_view text, std::span<const std::uint64_t> token_offsets,
                             bool use_tokens, std::uint64_t next, std::uint64_t overlap) {
  if (overlap == 0) return next;
  std::uint64_t end = text.size();
  if (!use_tokens) {
    end = std::min<std::uint64_t>(text.size(), saturating_add(next, overlap));
  } else {
    // `next` is a token start: its index, then the start of the token `overlap` tokens later.
    const auto found = std::lower_bound(token_offsets.begin(), token_offsets.end(), next);
    const std::uint64_t index = saturating_add(found - token_offsets.begin(), overlap);
    if (index < token_offsets.size()) end = token_offsets[index];
  }
  while (end > next && !is_char_boundary(text, end)) --end;
  return end;
}

// The chunks of `text` cut at `chunk_starts` (first 0, increasing, character boundaries) with
// their overlap. A cut that is not a pair of character boundaries in order fails with "Invalid
// UTF-8 slice" rather than giving a chunk text that is not valid UTF-8.
std::vector<ChunkValue> cut_chunks(std::string_view text,
                                   std::span<const std::uint64_t> chunk_starts,
                                   std::span<const std::uint64_t> token_offsets, bool use_tokens,
                                   std::uint64_t overlap) {
  std::vector<ChunkValue> chunks;
  chunks.reserve(chunk_starts.size());
  for (std::size_t k = 0; k < chunk_starts.size(); ++k) {
    const std::uint64_t start = chunk_starts[k];
    const std::uint64_t end =
        k + 1 == chunk_starts.size()
            ? text.size()
            : overlapped_end(text, token_offsets, use_tokens, chunk_starts[k + 1], overlap);
    if (start > end || !is_char_boundary(text, start) || !is_char_boundary(text, end)) {
      throw velmic::ValueError("Invalid UTF-8 slice");
    }
    chunks.push_back(ChunkValue{std::string(text.substr(start, end - start)), start, end});
  }
  return chunks;
}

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

// The converted arguments of one get_chunks call; the strings point into the argument objects.
struct GetChunksArguments {
  std::string_view text;
  std::uint64_t chunk_size = 0;
  std::string_view granularity = "characters";
  std::string_view model = "gpt-4o-mini";
  std::uint64_t overlap = 0;
  bool return_vectors = false;
};

// Converts the argument in `slot` into `value`, unless the caller left it out: then `value` keeps
// its default, unconverted.
template <class T, class Convert>
void convert_optional(std::string_view name, PyObject* slot, T& value, Convert convert) {
  if (slot != nullptr) value = binding::convert_argument(name, [&] { return convert(slot); });
}

GetChunksArguments convert_get_chunks_arguments(const std::array<PyObject*, 6>& arguments) {
  using binding::convert_argument;
  GetChunksArguments converted;
  converted.text = convert_argument("text", [&] { return binding::utf8_of(arguments[0]); });
  converted.chunk_size =
      convert_argument("chunk_size", [&] { return binding::u64_of(arguments[1]); });
  convert_optional("granularity", arguments[2], converted.granularity, binding::utf8_of);
  convert_optional("model", arguments[3], converted.model, binding::utf8_of);
  convert_optional("overlap", arguments[4], converted.overlap, binding::u64_of);
  convert_optional("return_vectors", arguments[5], converted.return_vectors, binding::bool_of);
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

ChunkedDocumentValue ChunkerValue::get_chunks(std::string_view text, std::uint64_t chunk_size,
                                              std::string_view granularity, std::string_view model,
                                              std::uint64_t overlap, bool return_vectors) const {
  std::optional<std::span<const rule_manager::rules::Rule>> own_rules;
  if (!rules.empty()) own_rules = std::span<const rule_manager::rules::Rule>(rules);
  rule_manager::PunishmentVector punishment_vector =
      rule_manager::RuleManager::build_punishment_vector(md_parser::MdParser::parse(text),
                                                         text.size(), own_rules, return_vectors);

  const auto optimiser = chunk_optimiser::ChunkOptimiser::new_(text, punishment_vector, model);
  bool use_tokens = false;
  if (granularity == "tokens") {
    use_tokens = true;
  } else if (granularity != "characters") {
    throw velmic::ValueError("granularity must be either 'characters' or 'tokens'");
  }
  const std::unique_ptr<bool[]> allowed_starts = character_starts(text);
  const std::vector<std::uint64_t> chunk_starts = optimiser.optimise_chunks(
      chunk_size, use_tokens,
      allowed_starts ? std::span<const bool>(allowed_starts.get(), text.size())
                     : std::span<const bool>());

  ChunkedDocumentValue document;
  // Under "characters" the text is never encoded: only "tokens" reads the token starts.
  std::span<const std::uint64_t> token_offsets;
  if (use_tokens) token_offsets = optimiser.token_offsets();
  document.chunks = cut_chunks(text, chunk_starts, token_offsets, use_tokens, overlap);
  // The optimiser is done with the vector: the result takes it over instead of a copy.
  if (return_vectors) {
    document.punishments = std::move(punishment_vector.punishments);
    document.punishment_breakdown = std::move(punishment_vector.punishment_breakdown);
  }
  return document;
}

PyTypeObject* chunker_class() {
  return chunker_lazy_class.get();
}

}  // namespace velmic::python_objects
