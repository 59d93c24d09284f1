// ChunkedDocument: the result of one get_chunks call. Its class is made when the first result is
// built and is not a module attribute: Python code reaches it only as type(result).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "binding/ref.h"
#include "python_objects/chunk.h"

namespace velmic::python_objects {

// What a ChunkedDocument object holds: the chunks in text order (at least one) and, when the
// request asked for them, the punishment of every byte and its breakdown by rule (both present
// or both absent).
struct ChunkedDocumentValue {
  std::vector<ChunkValue> chunks;
  std::optional<std::vector<std::uint64_t>> punishments;
  std::optional<std::vector<std::vector<std::uint64_t>>> punishment_breakdown;
};

// A new ChunkedDocument object that takes over `value`, making the class first if this is the
// first result in the process.
binding::Ref new_chunked_document_object(ChunkedDocumentValue value);

}  // namespace velmic::python_objects
