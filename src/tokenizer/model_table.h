// Model names to encodings: an exact, case-sensitive name first, then name prefixes in a fixed
// order, the first prefix the name begins with deciding.
#pragma once

#include <optional>
#include <string_view>

#include "core/errors.h"
#include "tokenizer/core_bpe.h"

namespace velmic::tokenizer {

// A model name that selects no encoding. message() is "No tokenizer found for model {name}",
// the whole name, NUL characters included.
class UnknownModel : public Failure {
 public:
  explicit UnknownModel(std::string_view model);
};

// The encoding that model selects, if any.
std::optional<Encoding> encoding_for_model(std::string_view model);

// The tokenizer that model selects. Throws UnknownModel when there is none.
const CoreBPE& get_bpe_from_model(std::string_view model);

}  // namespace velmic::tokenizer
