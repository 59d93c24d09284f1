// The one numbering of node types shared by the parser's range lists, the rules and the Python
// enumeration. 0 to 33 are the mdast node kinds in the parser's order; Word and Sentence are
// found in the raw text.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velmic {

enum class NodeType : std::uint8_t {
  Root = 0,
  Blockquote,
  FootnoteDefinition,
  MdxJsxFlowElement,
  List,
  MdxjsEsm,
  Toml,
  Yaml,
  Break,
  InlineCode,
  InlineMath,
  Delete,
  Emphasis,
  MdxTextExpression,
  FootnoteReference,
  Html,
  Image,
  ImageReference,
  MdxJsxTextElement,
  Link,
  LinkReference,
  Strong,
  Text,
  Code,
  Math,
  MdxFlowExpression,
  Heading,
  Table,
  ThematicBreak,
  TableRow,
  TableCell,
  ListItem,
  Definition,
  Paragraph,
  Word,
  Sentence,
};

inline constexpr std::size_t kNodeTypeCount = 36;
// Kinds 0..33 are tree nodes; Word and Sentence never are.
inline constexpr std::size_t kTreeNodeKindCount = 34;

inline constexpr std::array<std::string_view, kNodeTypeCount> kNodeTypeNames = {
    "Root",
    "Blockquote",
    "FootnoteDefinition",
    "MdxJsxFlowElement",
    "List",
    "MdxjsEsm",
    "Toml",
    "Yaml",
    "Break",
    "InlineCode",
    "InlineMath",
    "Delete",
    "Emphasis",
    "MdxTextExpression",
    "FootnoteReference",
    "Html",
    "Image",
    "ImageReference",
    "MdxJsxTextElement",
    "Link",
    "LinkReference",
    "Strong",
    "Text",
    "Code",
    "Math",
    "MdxFlowExpression",
    "Heading",
    "Table",
    "ThematicBreak",
    "TableRow",
    "TableCell",
    "ListItem",
    "Definition",
    "Paragraph",
    "Word",
    "Sentence",
};

}  // namespace velmic
