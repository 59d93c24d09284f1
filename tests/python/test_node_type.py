"""PyNodeType: the 36 shared values, int(), comparison, representation and what it refuses."""

import copy
import pickle

import pytest

from operands import Index, IntOnly, RaisingIndex

from velmic import PyNodeType as P
from velmic import Rule

NAMES = [
    "Root", "Blockquote", "FootnoteDefinition", "MdxJsxFlowElement", "List", "MdxjsEsm", "Toml",
    "Yaml", "Break", "InlineCode", "InlineMath", "Delete", "Emphasis", "MdxTextExpression",
    "FootnoteReference", "Html", "Image", "ImageReference", "MdxJsxTextElement", "Link",
    "LinkReference", "Strong", "Text", "Code", "Math", "MdxFlowExpression", "Heading", "Table",
    "ThematicBreak", "TableRow", "TableCell", "ListItem", "Definition", "Paragraph", "Word",
    "Sentence",
]


def test_values_names_and_representations():
    # The class namespace holds the 36 values in value order.
    assert [name for name, value in vars(P).items() if isinstance(value, P)] == NAMES
    for number, name in enumerate(NAMES):
        value = getattr(P, name)
        assert type(value) is P
        assert value is getattr(P, name)
        assert int(value) == number and type(int(value)) is int
        assert repr(value) == str(value) == f"{value}" == f"PyNodeType.{name}"
        assert bool(value) is True


def test_equality_between_values():
    for i, first in enumerate(NAMES):
        for j, second in enumerate(NAMES):
            a, b = getattr(P, first), getattr(P, second)
            assert (a == b) is (i == j)
            assert (a != b) is (i != j)


@pytest.mark.parametrize(
    "value, other, equal",
    [
        (P.Heading, 26, True),
        (P.Heading, 27, False),
        (P.Root, 0, True),
        (P.Root, -0, True),
        (P.Blockquote, True, True),
        (P.Root, False, True),
        (P.Root, True, False),
        (P.Code, Index(23), True),
        (P.Code, IntOnly(), False),
        (P.Code, RaisingIndex(RuntimeError("boom")), False),
        (P.Heading, 26.0, False),
        (P.Heading, "Heading", False),
        (P.Heading, "26", False),
        (P.Root, None, False),
        (P.Root, 2**64, False),
        (P.Root, -(2**63) - 1, False),
        (P.Root, 2**63, False),
        (P.Sentence, 35 + 2**32, False),  # no truncation to 32 bits
        (P.Root, 2**64 + 0, False),
        (P.Root, -1, False),
    ],
)
def test_equality_with_other_operands(value, other, equal):
    assert (value == other) is equal
    assert (value != other) is (not equal)
    assert (other == value) is equal
    assert (other != value) is (not equal)


def test_comparison_declines_instead_of_raising():
    assert P.Heading.__eq__(26) is True
    assert P.Heading.__eq__(26.0) is NotImplemented
    assert P.Heading.__ne__(RaisingIndex(RuntimeError("boom"))) is NotImplemented
    assert P.Heading.__lt__(P.Table) is NotImplemented
    assert P.Heading.__ge__(0) is NotImplemented


@pytest.mark.parametrize(
    "compare",
    [
        lambda: P.Root < P.Blockquote,
        lambda: P.Root <= P.Root,
        lambda: P.Heading > 1,
        lambda: 1 >= P.Heading,
        lambda: sorted([P.Table, P.Root]),
    ],
)
def test_no_ordering(compare):
    with pytest.raises(TypeError):
        compare()


def test_not_hashable():
    assert P.__hash__ is None
    with pytest.raises(TypeError, match="unhashable type"):
        hash(P.Root)
    with pytest.raises(TypeError):
        {P.Root}
    with pytest.raises(TypeError):
        {P.Root: 1}


def test_no_index_conversion():
    with pytest.raises(TypeError):
        [1, 2, 3][P.Blockquote]
    with pytest.raises(TypeError):
        range(P.Code)
    with pytest.raises(AttributeError):
        P.Code.__index__


def test_cannot_be_copied_or_pickled():
    for copier in [copy.copy, copy.deepcopy, pickle.dumps]:
        with pytest.raises(TypeError):
            copier(P.Code)


def test_declares_only_repr_int_and_comparison():
    declared = {name for name in vars(P) if name.startswith("__")}
    assert {"__repr__", "__int__", "__eq__", "__ne__", "__lt__", "__hash__"} <= declared
    for name in ["__str__", "__bool__", "__index__", "__float__", "__init__", "__new__",
                 "__reduce__", "__len__", "__getitem__"]:
        assert name not in declared
    assert P.__str__ is object.__str__


def test_nothing_but_the_values():
    for attribute in ["name", "value", "__iter__", "__getitem__", "__len__", "__index__"]:
        assert not hasattr(P.Code, attribute)
    with pytest.raises(TypeError):
        P["Code"]
    with pytest.raises(TypeError):
        list(P)


def test_class_attribute_can_be_rebound(monkeypatch):
    root = P.Root
    monkeypatch.setattr(P, "Root", "replaced")
    assert P.Root == "replaced"
    assert root == 0 and root is not P.Root
    # A rule still reads back the one shared object of its value.
    assert Rule(root, "const", 0, "const", 0).nodetype is root
    monkeypatch.undo()
    assert P.Root is root
