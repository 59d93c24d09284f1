// The table of model names. An exact name is found by a linear scan of 46 entries compared by
// length first, and the prefixes are tried in order: under 0.1 µs for any name
// (tokenizer_bench), so no hashing is needed.

#include "tokenizer/model_table.h"

#include <string>

namespace velmic::tokenizer {
namespace {

// Pairs a model name or prefix with its encoding; name views a string literal, so the tables need
// no storage of their own.
struct ModelEntry {
  std::string_view name;
  Encoding encoding;
};

// Each name here is compared whole and appears once, so the order of these entries does not change
// any result.
constexpr ModelEntry kExactNames[] = {
    {"o1", Encoding::O200kBase},
    {"o3", Encoding::O200kBase},
    {"o4", Encoding::O200kBase},
    {"gpt-5", Encoding::O200kBase},
    {"gpt-4.1", Encoding::O200kBase},
    {"chatgpt-4o-latest", Encoding::O200kBase},
    {"gpt-4o", Encoding::O200kBase},
    {"gpt-4", Encoding::Cl100kBase},
    {"gpt-3.5-turbo", Encoding::Cl100kBase},
    {"gpt-3.5", Encoding::Cl100kBase},
    {"gpt-35-turbo", Encoding::Cl100kBase},
    {"davinci-002", Encoding::Cl100kBase},
    {"babbage-002", Encoding::Cl100kBase},
    {"text-embedding-ada-002", Encoding::Cl100kBase},
    {"text-embedding-3-small", Encoding::Cl100kBase},
    {"text-embedding-3-large", Encoding::Cl100kBase},
    {"text-davinci-003", Encoding::P50kBase},
    {"text-davinci-002", Encoding::P50kBase},
    {"code-davinci-002", Encoding::P50kBase},
    {"code-davinci-001", Encoding::P50kBase},
    {"code-cushman-002", Encoding::P50kBase},
    {"code-cushman-001", Encoding::P50kBase},
    {"davinci-codex", Encoding::P50kBase},
    {"cushman-codex", Encoding::P50kBase},
    {"text-davinci-001", Encoding::R50kBase},
    {"text-curie-001", Encoding::R50kBase},
    {"text-babbage-001", Encoding::R50kBase},
    {"text-ada-001", Encoding::R50kBase},
    {"davinci", Encoding::R50kBase},
    {"curie", Encoding::R50kBase},
    {"babbage", Encoding::R50kBase},
    {"ada", Encoding::R50kBase},
    {"text-similarity-davinci-001", Encoding::R50kBase},
    {"text-similarity-curie-001", Encoding::R50kBase},
    {"text-similarity-babbage-001", Encoding::R50kBase},
    {"text-similarity-ada-001", Encoding::R50kBase},
    {"text-search-davinci-doc-001", Encoding::R50kBase},
    {"text-search-curie-doc-001", Encoding::R50kBase},
    {"text-search-babbage-doc-001", Encoding::R50kBase},
    {"text-search-ada-doc-001", Encoding::R50kBase},
    {"code-search-babbage-code-001", Encoding::R50kBase},
    {"code-search-ada-code-001", Encoding::R50kBase},
    {"gpt2", Encoding::R50kBase},
    {"gpt-2", Encoding::R50kBase},
    {"text-davinci-edit-001", Encoding::P50kEdit},
    {"code-davinci-edit-001", Encoding::P50kEdit},
};

// In this order: "ft:gpt-4o" must come before "ft:gpt-4".
constexpr ModelEntry kNamePrefixes[] = {
    {"o1-", Encoding::O200kBase},
    {"o3-", Encoding::O200kBase},
    {"o4-", Encoding::O200kBase},
    {"gpt-5-", Encoding::O200kBase},
    {"gpt-4.5-", Encoding::O200kBase},
    {"gpt-4.1-", Encoding::O200kBase},
    {"chatgpt-4o-", Encoding::O200kBase},
    {"gpt-4o-", Encoding::O200kBase},
    {"gpt-4-", Encoding::Cl100kBase},
    {"gpt-3.5-turbo-", Encoding::Cl100kBase},
    {"gpt-35-turbo-", Encoding::Cl100kBase},
    {"gpt-oss-", Encoding::O200kHarmony},
    {"ft:gpt-4o", Encoding::O200kBase},
    {"ft:gpt-4", Encoding::Cl100kBase},
    {"ft:gpt-3.5-turbo", Encoding::Cl100kBase},
    {"ft:davinci-002", Encoding::Cl100kBase},
    {"ft:babbage-002", Encoding::Cl100kBase},
};

// Adding or removing an entry fails compilation until these counts are changed with it, which
// keeps the 46 of the file comment true.
static_assert(std::size(kExactNames) == 46);
static_assert(std::size(kNamePrefixes) == 17);

}  // namespace

// std::string(model) copies every byte of the view, so a name holding NUL characters appears whole
// in the message.
UnknownModel::UnknownModel(std::string_view model)
    : Failure("No tokenizer found for model " + std::string(model)) {}

// Exact names are tried before any prefix, so "chatgpt-4o-latest" is found as an exact name
// although it also begins with "chatgpt-4o-". The empty name matches no entry, as no name or
// prefix here is empty, and gives nothing.
std::optional<Encoding> encoding_for_model(std::string_view model) {
  for (const ModelEntry& entry : kExactNames) {
    if (entry.name == model) return entry.encoding;
  }
  // The first prefix in table order decides: "ft:gpt-4o-mini" begins with both "ft:gpt-4o" and
  // "ft:gpt-4", and gets O200kBase because "ft:gpt-4o" comes first. A name equal to a prefix, such
  // as "o1-", matches it.
  for (const ModelEntry& entry : kNamePrefixes) {
    if (model.starts_with(entry.name)) return entry.encoding;
  }
  return std::nullopt;
}

// The returned reference is to one of the namespace-scope constant tokenizers, so it stays valid
// for the whole program.
const CoreBPE& get_bpe_from_model(std::string_view model) {
  const auto encoding = encoding_for_model(model);
  if (!encoding) throw UnknownModel(model);
  return core_bpe(*encoding);
}

}  // namespace velmic::tokenizer
