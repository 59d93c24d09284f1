// Model names to encodings: every exact name, every prefix, the cases where the order of the
// lookups decides, and names that select nothing.
#include "tokenizer/model_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmic::tokenizer {
namespace {

using E = Encoding;

// model is a C string, so these cases reach the lookup through its length up to the first NUL.
struct ModelCase {
  const char* model;
  std::optional<Encoding> encoding;
};

// Written out apart from the table in model_table.cpp, so an entry changed in either one makes
// ExactNames fail.
const ModelCase kExactNames[] = {
    {"o1", E::O200kBase},
    {"o3", E::O200kBase},
    {"o4", E::O200kBase},
    {"gpt-5", E::O200kBase},
    {"gpt-4.1", E::O200kBase},
    {"chatgpt-4o-latest", E::O200kBase},
    {"gpt-4o", E::O200kBase},
    {"gpt-4", E::Cl100kBase},
    {"gpt-3.5-turbo", E::Cl100kBase},
    {"gpt-3.5", E::Cl100kBase},
    {"gpt-35-turbo", E::Cl100kBase},
    {"davinci-002", E::Cl100kBase},
    {"babbage-002", E::Cl100kBase},
    {"text-embedding-ada-002", E::Cl100kBase},
    {"text-embedding-3-small", E::Cl100kBase},
    {"text-embedding-3-large", E::Cl100kBase},
    {"text-davinci-003", E::P50kBase},
    {"text-davinci-002", E::P50kBase},
    {"code-davinci-002", E::P50kBase},
    {"code-davinci-001", E::P50kBase},
    {"code-cushman-002", E::P50kBase},
    {"code-cushman-001", E::P50kBase},
    {"davinci-codex", E::P50kBase},
    {"cushman-codex", E::P50kBase},
    {"text-davinci-001", E::R50kBase},
    {"text-curie-001", E::R50kBase},
    {"text-babbage-001", E::R50kBase},
    {"text-ada-001", E::R50kBase},
    {"davinci", E::R50kBase},
    {"curie", E::R50kBase},
    {"babbage", E::R50kBase},
    {"ada", E::R50kBase},
    {"text-similarity-davinci-001", E::R50kBase},
    {"text-similarity-curie-001", E::R50kBase},
    {"text-similarity-babbage-001", E::R50kBase},
    {"text-similarity-ada-001", E::R50kBase},
    {"text-search-davinci-doc-001", E::R50kBase},
    {"text-search-curie-doc-001", E::R50kBase},
    {"text-search-babbage-doc-001", E::R50kBase},
    {"text-search-ada-doc-001", E::R50kBase},
    {"code-search-babbage-code-001", E::R50kBase},
    {"code-search-ada-code-001", E::R50kBase},
    {"gpt2", E::R50kBase},
    {"gpt-2", E::R50kBase},
    {"text-davinci-edit-001", E::P50kEdit},
    {"code-davinci-edit-001", E::P50kEdit},
};

// One name per prefix, plus the names where exact and prefix lookups or two prefixes overlap.
const ModelCase kPrefixedAndOverlapping[] = {
    {"o1-mini", E::O200kBase},
    {"o3-pro", E::O200kBase},
    {"o4-mini", E::O200kBase},
    {"gpt-5-nano", E::O200kBase},
    {"gpt-4.5-preview", E::O200kBase},
    {"gpt-4.1-mini", E::O200kBase},
    {"chatgpt-4o-x", E::O200kBase},
    {"gpt-4o-mini", E::O200kBase},
    {"gpt-4-turbo", E::Cl100kBase},
    {"gpt-3.5-turbo-16k", E::Cl100kBase},
    {"gpt-35-turbo-16k", E::Cl100kBase},
    {"gpt-oss-120b", E::O200kHarmony},
    {"ft:gpt-4o-mini:org", E::O200kBase},
    {"ft:gpt-4o", E::O200kBase},
    {"ft:gpt-4:org", E::Cl100kBase},
    {"ft:gpt-4", E::Cl100kBase},
    {"ft:gpt-3.5-turbo:x", E::Cl100kBase},
    {"ft:davinci-002:x", E::Cl100kBase},
    {"ft:babbage-002:x", E::Cl100kBase},
    // "gpt-4o-" comes before "gpt-4-", and "gpt-4-" does not match "gpt-4o..." at all.
    {"gpt-4o-2024-08-06", E::O200kBase},
    // Exact names win over prefixes: "chatgpt-4o-latest" is exact, "gpt-4-0613" a prefix match.
    {"chatgpt-4o-latest", E::O200kBase},
    {"gpt-4-0613", E::Cl100kBase},
    {"o1-", E::O200kBase},
    {"gpt-oss-", E::O200kHarmony},
};

// Each name misses by one rule: case ("GPT-4"), surrounding spaces, a prefix without its hyphen
// ("gpt-oss", "o1x"), a name shorter than the prefix ("ft:gpt-3.5"), or an encoding name rather
// than a model name.
const char* const kUnknown[] = {
    "gpt-4.5",      // no exact name, and "gpt-4.5-" needs its hyphen
    "cl100k_base",  // encodings are not model names
    "o200k_base",
    "GPT-4",
    "Gpt-4o-mini",
    "",
    "gpt",
    "gpt-oss",
    "o1x",
    "o2",
    "gpt-4o ",
    " gpt-4o",
    "ft:gpt-3.5",
    "gpt-3.5-turb",
    "text-davinci-004",
};

// This checks only the mapping, since no exact name here also begins with a prefix that would give
// a different encoding.
TEST(ModelTable, ExactNames) {
  for (const ModelCase& c : kExactNames)
    EXPECT_EQ(encoding_for_model(c.model), c.encoding) << c.model;
}

// Cases such as "ft:gpt-4o" and "ft:gpt-4" check that a name equal to a whole prefix is matched by
// that prefix.
TEST(ModelTable, PrefixesInOrder) {
  for (const ModelCase& c : kPrefixedAndOverlapping) {
    EXPECT_EQ(encoding_for_model(c.model), c.encoding) << c.model;
  }
}

// Both entry points are checked for each name: the optional lookup must give nothing and the
// throwing one must throw.
TEST(ModelTable, NamesWithoutATokenizerFail) {
  for (const char* model : kUnknown) {
    EXPECT_EQ(encoding_for_model(model), std::nullopt) << model;
    try {
      get_bpe_from_model(model);
      // Reached only when no exception was thrown; an exception of another type leaves the test,
      // and gtest reports that as a failure.
      ADD_FAILURE() << model;
    } catch (const UnknownModel& e) {
      // The expected message holds the whole name; for "" it ends right after "model ".
      EXPECT_EQ(e.message(), std::string("No tokenizer found for model ") + std::string(model));
    }
  }
}

// Addresses are compared because core_bpe gives one object per base encoding: "gpt-oss-20b"
// selects O200kHarmony, which shares the o200k_base tokenizer and table, and
// "code-davinci-edit-001" selects P50kEdit, which uses the p50k_base table.
TEST(ModelTable, TokenizerOfTheSelectedEncoding) {
  EXPECT_EQ(&get_bpe_from_model("gpt-4o-mini"), &core_bpe(E::O200kBase));
  EXPECT_EQ(&get_bpe_from_model("gpt-oss-20b").ranks(), &kO200kBaseRanks);
  EXPECT_EQ(&get_bpe_from_model("code-davinci-edit-001").ranks(), &kP50kBaseRanks);
  EXPECT_EQ(get_bpe_from_model("gpt2").split_pattern(), SplitPattern::R50k);
  EXPECT_EQ(get_bpe_from_model("gpt-4").split_pattern(), SplitPattern::Cl100k);
}

}  // namespace
}  // namespace velmic::tokenizer
