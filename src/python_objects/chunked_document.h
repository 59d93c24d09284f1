// ChunkedDocument: the result of one get_chunks call. Its class is made when the first result is
// built and is not a module attribute: Python code reaches it only as type(result).
#pragma once

#include "binding/ref.h"
#include "chunk_optimiser/chunking_request.h"
#include "python_objects/chunk.h"

namespace velmic::python_objects {

// What a ChunkedDocument object holds: the result of the request, taken over whole (the chunks in
// text order and, when asked for, the punishment vector and its breakdown by rule).
using ChunkedDocumentValue = chunk_optimiser::ChunkingResult;

// A new ChunkedDocument object that takes over `value`, making the class first if this is the
// first result in the process.
binding::Ref new_chunked_document_object(ChunkedDocumentValue value);

}  // namespace velmic::python_objects
