// Placeholder until the block parser lands: an empty tree for every text.
#include "markdown/mdast.h"

namespace velmic::markdown {

Document to_mdast(std::string_view) { return {}; }

}  // namespace velmic::markdown
