"""Rule objects and Chunker construction: attributes, conversions with their notes, name checks,
the rules sequence and what the built Chunker holds."""
import inspect
import sys

import pytest

import velmic
from velmic import Chunker, PyNodeType, Rule

U64_MAX = 2**64 - 1
NODE_TYPES = sorted((value for value in vars(PyNodeType).values() if type(value) is PyNodeType),
                    key=int)
FIELDS = ["nodetype", "on_punishment", "on_scale", "off_punishment", "off_scale"]
GOOD = dict(nodetype=PyNodeType.Paragraph, on_punishment="const", on_scale=50,
            off_punishment="const", off_scale=0)


def raised(callable_, *args, **kwargs):
    with pytest.raises(BaseException) as info:
        callable_(*args, **kwargs)
    return info.value


def with_field(**changes):
    return {**GOOD, **changes}


def test_rule_reads_back_its_fields_by_position_and_by_keyword():
    for rule in (Rule(PyNodeType.Paragraph, "const", 50, "const", 0), Rule(**GOOD),
                 Rule(off_scale=0, off_punishment="const", on_scale=50, on_punishment="const",
                      nodetype=PyNodeType.Paragraph)):
        assert rule.nodetype is PyNodeType.Paragraph
        assert (rule.on_punishment, rule.on_scale, rule.off_punishment, rule.off_scale) == (
            "const", 50, "const", 0)


def test_rule_accepts_every_node_type_and_every_punishment_name():
    names = ["const", "linear", "triangular", "reverse_linear", "inverse_triangular"]
    assert len(NODE_TYPES) == 36
    for i, node_type in enumerate(NODE_TYPES):
        rule = Rule(node_type, names[i % 5], i, names[(i + 2) % 5], U64_MAX - i)
        assert rule.nodetype is node_type
        assert int(rule.nodetype) == i
        assert rule.on_punishment == names[i % 5] and rule.off_punishment == names[(i + 2) % 5]
        assert (rule.on_scale, rule.off_scale) == (i, U64_MAX - i)


def test_rule_strings_are_fresh_copies_and_str_subclasses_are_accepted():
    class Name(str):
        pass

    rule = Rule(PyNodeType.Word, Name("linear"), True, "const", 0)
    assert type(rule.on_punishment) is str and rule.on_punishment == "linear"
    assert rule.on_scale == 1  # True counts as 1
    assert rule.on_punishment is not rule.on_punishment


def test_rule_attributes_are_read_only_and_rules_compare_by_identity():
    rule = Rule(**GOOD)
    for field in FIELDS + ["other"]:
        with pytest.raises(AttributeError):
            setattr(rule, field, 1)
    for field in FIELDS:
        with pytest.raises(AttributeError):
            delattr(rule, field)
    assert rule == rule
    assert Rule(**GOOD) != Rule(**GOOD)
    assert hash(rule) == hash(rule)


def test_rule_argument_list_errors():
    cases = [
        ((), {}, "Rule.__new__() missing 5 required positional arguments: 'nodetype', "
                 "'on_punishment', 'on_scale', 'off_punishment', and 'off_scale'"),
        ((PyNodeType.Text, "const", 1), {},
         "Rule.__new__() missing 2 required positional arguments: 'off_punishment' and "
         "'off_scale'"),
        ((PyNodeType.Text, "const", 1, "const"), {},
         "Rule.__new__() missing 1 required positional argument: 'off_scale'"),
        ((PyNodeType.Text, "const", 1, "const", 0, 6), {},
         "Rule.__new__() takes 5 positional arguments but 6 were given"),
        ((PyNodeType.Text,), {"nodetype": PyNodeType.Text},
         "Rule.__new__() got multiple values for argument 'nodetype'"),
        ((), dict(GOOD, colour=1), "Rule.__new__() got an unexpected keyword argument 'colour'"),
        ((), {"zap": 1, "zip": 2}, "Rule.__new__() got an unexpected keyword argument 'zap'"),
    ]
    for args, kwargs, message in cases:
        error = raised(Rule, *args, **kwargs)
        assert type(error) is TypeError and str(error) == message, (args, kwargs)
        assert not hasattr(error, "__notes__")


def test_rule_conversion_errors_carry_the_parameter_note():
    cases = [
        ("nodetype", 33, TypeError, "'int' object is not an instance of 'PyNodeType'"),
        ("nodetype", int(PyNodeType.Paragraph), TypeError,
         "'int' object is not an instance of 'PyNodeType'"),
        ("nodetype", None, TypeError, "'None' is not an instance of 'PyNodeType'"),
        ("on_punishment", b"const", TypeError, "'bytes' object is not an instance of 'str'"),
        ("off_punishment", None, TypeError, "'None' is not an instance of 'str'"),
        ("on_punishment", "\ud800", UnicodeEncodeError, None),
        ("on_scale", -1, OverflowError, None),
        ("off_scale", 2**64, OverflowError, None),
        ("on_scale", 1.0, TypeError, None),
        ("off_scale", "5", TypeError, None),
    ]
    for field, value, error_class, message in cases:
        error = raised(Rule, **with_field(**{field: value}))
        assert type(error) is error_class, (field, value)
        if message is not None:
            assert str(error) == message and error.args == (message,)
        assert error.__notes__ == [f"while processing '{field}'"]


def test_rule_name_checks_come_after_every_conversion():
    cases = [
        (with_field(on_punishment="Const"), ValueError, "Unknown on_punishment 'Const'"),
        (with_field(on_punishment=""), ValueError, "Unknown on_punishment ''"),
        (with_field(on_punishment="a\x00b"), ValueError, "Unknown on_punishment 'a\x00b'"),
        (with_field(on_punishment="it's \"x\""), ValueError,
         "Unknown on_punishment 'it's \"x\"'"),
        (with_field(off_punishment="linear "), ValueError, "Unknown off_punishment 'linear '"),
        (with_field(on_punishment="a", off_punishment="b"), ValueError,
         "Unknown on_punishment 'a'"),
        (with_field(on_punishment="a", off_scale=-1), OverflowError, None),
    ]
    for kwargs, error_class, message in cases:
        error = raised(Rule, **kwargs)
        assert type(error) is error_class, kwargs
        if message is not None:
            assert str(error) == message
            assert not hasattr(error, "__notes__")


def test_rule_and_chunker_docstrings_and_signatures():
    assert Rule.__doc__ == "the Rule defines the punishment we will enact upon our poor text"
    assert Rule.__text_signature__ == (
        "(nodetype, on_punishment, on_scale, off_punishment, off_scale)")
    assert str(inspect.signature(Rule)) == (
        "(nodetype, on_punishment, on_scale, off_punishment, off_scale)")
    assert Chunker.__doc__ == ("chunker is the wrapper on the logic for splitting text\n"
                               "it will become more elaborate with time, but theres a chance "
                               "the users wont love it for that")
    assert str(inspect.signature(Chunker)) == "(rules=None)"
    for field in FIELDS:
        assert getattr(Rule, field).__doc__ is None


def test_chunker_argument_list_errors():
    cases = [
        ((None, None), {}, "Chunker.__new__() takes from 0 to 1 positional arguments but 2 were "
                           "given"),
        ((None,), {"rules": None}, "Chunker.__new__() got multiple values for argument 'rules'"),
        ((), {"rule": []}, "Chunker.__new__() got an unexpected keyword argument 'rule'"),
    ]
    for args, kwargs, message in cases:
        error = raised(Chunker, *args, **kwargs)
        assert type(error) is TypeError and str(error) == message


def test_chunker_refuses_strings_non_sequences_and_non_rules():
    rule = Rule(**GOOD)

    def generator():
        yield rule

    class Broken:
        def __len__(self):
            raise RuntimeError("no length")

        def __getitem__(self, index):
            if index == 1:
                raise KeyError("iteration broke")
            if index > 1:
                raise IndexError
            return rule

    cases = [
        ("", TypeError, "Can't extract `str` to `Vec`"),
        ("const", TypeError, "Can't extract `str` to `Vec`"),
        (rule, TypeError, "'Rule' object is not an instance of 'Sequence'"),
        ({rule}, TypeError, "'set' object is not an instance of 'Sequence'"),
        ({0: rule}, TypeError, "'dict' object is not an instance of 'Sequence'"),
        (generator(), TypeError, "'generator' object is not an instance of 'Sequence'"),
        (iter([rule]), TypeError, "'list_iterator' object is not an instance of 'Sequence'"),
        (5, TypeError, "'int' object is not an instance of 'Sequence'"),
        ([rule, 5, "never looked at"], TypeError, "'int' object is not an instance of 'Rule'"),
        ([None], TypeError, "'None' is not an instance of 'Rule'"),
        ((rule, PyNodeType.Text), TypeError, "'PyNodeType' object is not an instance of 'Rule'"),
        (b"ab", TypeError, "'int' object is not an instance of 'Rule'"),
        (Broken(), KeyError, None),
    ]
    for rules, error_class, message in cases:
        error = raised(Chunker, rules)
        assert type(error) is error_class, rules
        if message is not None:
            assert str(error) == message, rules
        assert error.__notes__ == ["while processing 'rules'"], rules


def test_chunker_accepts_every_empty_form_and_sequences_of_rules():
    for chunker in (Chunker(), Chunker(None), Chunker(rules=None), Chunker([]), Chunker(()),
                    Chunker(b""), Chunker(range(0))):
        assert type(chunker) is Chunker
    rule = Rule(**GOOD)

    class ClaimsToBeHuge:
        """Reports a length far beyond its two items: the length only reserves room."""

        def __len__(self):
            return sys.maxsize

        def __getitem__(self, index):
            if index >= 2:
                raise IndexError
            return rule

    for rules in ([rule], (rule, rule), [rule] * 3, ClaimsToBeHuge()):
        assert type(Chunker(rules)) is Chunker
    text = "Some words. And a sentence."
    assert Chunker(ClaimsToBeHuge()).get_chunks(text, 8, return_vectors=True).punishment_breakdown \
        == Chunker([rule, rule]).get_chunks(text, 8, return_vectors=True).punishment_breakdown
    with pytest.raises(AttributeError):
        Chunker().rules = []
    assert Chunker() != Chunker()


def test_module_registers_the_classes():
    assert velmic.__all__ == ["Chunk", "Chunker", "PyNodeType", "Rule"]
    for cls in (Rule, Chunker):
        assert cls.__module__ == "builtins"
        with pytest.raises(TypeError):
            type("Derived", (cls,), {})
