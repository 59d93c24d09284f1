"""Argument matching, conversion errors with their notes, and internal failures."""

import pytest

from operands import Index, IntOnly, RaisingIndex

from velmic import Chunker, PyNodeType, Rule

P = PyNodeType
RULE_ARGS = (P.Paragraph, "const", 50, "const", 0)


def get_chunks(*args, **kwargs):
    return Chunker().get_chunks(*args, **kwargs)


def new_rule(*args, **kwargs):
    return Rule(*args, **kwargs)


def new_chunker(*args, **kwargs):
    return Chunker(*args, **kwargs)


@pytest.mark.parametrize(
    "call, args, kwargs, message",
    [
        # Missing arguments: one, two (" and "), three or more (", and ").
        (get_chunks, (), {},
         "Chunker.get_chunks() missing 2 required positional arguments: 'text' and 'chunk_size'"),
        (get_chunks, ("text",), {},
         "Chunker.get_chunks() missing 1 required positional argument: 'chunk_size'"),
        (get_chunks, (), {"chunk_size": 5},
         "Chunker.get_chunks() missing 1 required positional argument: 'text'"),
        (new_rule, (), {},
         "Rule.__new__() missing 5 required positional arguments: 'nodetype', 'on_punishment', "
         "'on_scale', 'off_punishment', and 'off_scale'"),
        (new_rule, (P.Root, "const"), {"off_punishment": "const"},
         "Rule.__new__() missing 2 required positional arguments: 'on_scale' and 'off_scale'"),
        (new_rule, (P.Root,), {"off_scale": 1},
         "Rule.__new__() missing 3 required positional arguments: 'on_punishment', 'on_scale', "
         "and 'off_punishment'"),
        # Too many positional arguments: all required, or some optional; "was" / "were".
        (new_rule, RULE_ARGS + (1,), {},
         "Rule.__new__() takes 5 positional arguments but 6 were given"),
        (new_chunker, (None, None), {},
         "Chunker.__new__() takes from 0 to 1 positional arguments but 2 were given"),
        (get_chunks, ("t", 1, "characters", "gpt-4o-mini", 0, False, 7), {},
         "Chunker.get_chunks() takes from 2 to 6 positional arguments but 7 were given"),
        # Keywords.
        (new_chunker, (), {"rule": []},
         "Chunker.__new__() got an unexpected keyword argument 'rule'"),
        (get_chunks, ("t", 1), {"Text": "x"},
         "Chunker.get_chunks() got an unexpected keyword argument 'Text'"),
        (new_rule, RULE_ARGS[:1], {"nodetype": P.Root},
         "Rule.__new__() got multiple values for argument 'nodetype'"),
        (get_chunks, ("t",), {"text": "u", "chunk_size": 1},
         "Chunker.get_chunks() got multiple values for argument 'text'"),
        (new_chunker, ([],), {"rules": []},
         "Chunker.__new__() got multiple values for argument 'rules'"),
    ],
)
def test_argument_list_errors(call, args, kwargs, message):
    with pytest.raises(TypeError) as caught:
        call(*args, **kwargs)
    assert caught.value.args == (message,)
    assert not hasattr(caught.value, "__notes__")


def test_error_order_of_argument_matching():
    # Too many positional arguments come before keyword problems.
    with pytest.raises(TypeError, match="takes from 0 to 1 positional arguments but 2 were given"):
        Chunker(None, None, bogus=1)
    # A keyword problem comes before missing arguments.
    with pytest.raises(TypeError, match="unexpected keyword argument 'bogus'"):
        get_chunks(bogus=1)
    # The first offending keyword, in the caller's order, is reported.
    with pytest.raises(TypeError, match="unexpected keyword argument 'second'"):
        get_chunks("t", 1, second=1, first=2)
    with pytest.raises(TypeError, match="multiple values for argument 'chunk_size'"):
        get_chunks("t", 1, chunk_size=1, unknown=2)
    # Argument errors come before any conversion.
    with pytest.raises(TypeError, match="missing 1 required positional argument: 'chunk_size'"):
        get_chunks(None)


def test_unexpected_keyword_shows_any_character():
    with pytest.raises(TypeError) as caught:
        Chunker(**{"r\ud800les": 1})
    assert caught.value.args == ("Chunker.__new__() got an unexpected keyword argument 'r\ud800les'",)


class StrSubclass(str):
    pass


class Outer:
    class Inner:
        pass


@pytest.mark.parametrize(
    "call, exception, message, note",
    [
        (lambda: Rule(33, "const", 1, "const", 1), TypeError,
         "'int' object is not an instance of 'PyNodeType'", "nodetype"),
        (lambda: Rule(None, "const", 1, "const", 1), TypeError,
         "'None' is not an instance of 'PyNodeType'", "nodetype"),
        (lambda: Rule(P.Root, b"const", 1, "const", 1), TypeError,
         "'bytes' object is not an instance of 'str'", "on_punishment"),
        (lambda: Rule(P.Root, "const", 1, Outer.Inner(), 1), TypeError,
         "'Outer.Inner' object is not an instance of 'str'", "off_punishment"),
        (lambda: Rule(P.Root, "\ud800", 1, "const", 1), UnicodeEncodeError,
         None, "on_punishment"),
        (lambda: Rule(P.Root, "const", -1, "const", 1), OverflowError,
         "can't convert negative int to unsigned", "on_scale"),
        (lambda: Rule(P.Root, "const", 1, "const", 2**64), OverflowError,
         "int too big to convert", "off_scale"),
        (lambda: Rule(P.Root, "const", 1.0, "const", 1), TypeError,
         "'float' object cannot be interpreted as an integer", "on_scale"),
        (lambda: Rule(P.Root, "const", "1", "const", 1), TypeError,
         "'str' object cannot be interpreted as an integer", "on_scale"),
        (lambda: Rule(P.Root, "const", IntOnly(), "const", 1), TypeError,
         "'IntOnly' object cannot be interpreted as an integer", "on_scale"),
        (lambda: Rule(P.Root, "const", Index(-5), "const", 1), OverflowError,
         "can't convert negative int to unsigned", "on_scale"),
        # An error raised by __index__ itself passes through with the note.
        (lambda: Rule(P.Root, "const", Index("x"), "const", 1), TypeError,
         None, "on_scale"),
        (lambda: get_chunks(b"text", 10), TypeError,
         "'bytes' object is not an instance of 'str'", "text"),
        (lambda: get_chunks(None, 10), TypeError,
         "'None' is not an instance of 'str'", "text"),
        (lambda: get_chunks("text", -1), OverflowError,
         "can't convert negative int to unsigned", "chunk_size"),
        (lambda: get_chunks("text", None), TypeError,
         "'NoneType' object cannot be interpreted as an integer", "chunk_size"),
        (lambda: get_chunks("text", 10, None), TypeError,
         "'None' is not an instance of 'str'", "granularity"),
        (lambda: get_chunks("text", 10, model=5), TypeError,
         "'int' object is not an instance of 'str'", "model"),
        (lambda: get_chunks("text", 10, overlap=None), TypeError,
         "'NoneType' object cannot be interpreted as an integer", "overlap"),
        (lambda: get_chunks("text", 10, return_vectors=1), TypeError,
         "'int' object is not an instance of 'bool'", "return_vectors"),
        (lambda: get_chunks("text", 10, return_vectors=None), TypeError,
         "'None' is not an instance of 'bool'", "return_vectors"),
        # The first parameter that fails is the one reported.
        (lambda: get_chunks(5, -1), TypeError,
         "'int' object is not an instance of 'str'", "text"),
        (lambda: Rule(P.Root, 5, -1, 5, -1), TypeError,
         "'int' object is not an instance of 'str'", "on_punishment"),
        (lambda: get_chunks(chunk_size=-1, text=5), TypeError,
         "'int' object is not an instance of 'str'", "text"),
    ],
)
def test_conversion_errors_keep_their_exception_and_carry_a_note(call, exception, message, note):
    with pytest.raises(exception) as caught:
        call()
    assert type(caught.value) is exception
    if message is not None:
        assert caught.value.args == (message,)
    assert caught.value.__notes__ == [f"while processing '{note}'"]


class NoteRefused(Exception):
    def add_note(self, note):
        raise RuntimeError("no notes here")


def test_conversion_error_raised_by_python_code_is_kept():
    error = LookupError("from __index__")
    with pytest.raises(LookupError) as caught:
        Rule(P.Root, "const", RaisingIndex(error), "const", 1)
    assert caught.value is error
    assert caught.value.__notes__ == ["while processing 'on_scale'"]
    # An exception that refuses the note is raised without it.
    with pytest.raises(NoteRefused) as caught:
        Rule(P.Root, "const", 1, "const", RaisingIndex(NoteRefused("kept")))
    assert caught.value.args == ("kept",)
    assert not hasattr(caught.value, "__notes__")


def test_accepted_conversions():
    # Scales: 0 and 2**64 - 1, bools, __index__ objects; names: str subclasses.
    for scale in [0, 2**64 - 1, True, False, Index(7)]:
        Rule(P.Root, "const", scale, "linear", scale)
    Rule(P.Root, StrSubclass("const"), 1, "reverse_linear", 1)
    Rule(nodetype=P.Sentence, off_scale=0, off_punishment="triangular", on_scale=1,
         on_punishment="inverse_triangular")
    Chunker()
    Chunker(None)
    Chunker(rules=None)


def test_internal_failure_raises_panic_exception():
    chunker = Chunker()
    with pytest.raises(BaseException) as caught:
        try:
            chunker.get_chunks("", 10)
        except Exception:  # pragma: no cover - must not be reached
            pytest.fail("PanicException was caught as an Exception")
    panic = type(caught.value)
    assert panic.__name__ == "PanicException"
    assert panic.__module__ == "pyo3_runtime"
    assert panic.__qualname__ == "PanicException"
    assert panic.__bases__ == (BaseException,)
    assert not issubclass(panic, Exception)
    assert panic.__doc__
    assert len(caught.value.args) == 1 and str(caught.value) == caught.value.args[0] != ""
    # The class is made once: a second failure raises the same class.
    with pytest.raises(BaseException) as again:
        chunker.get_chunks("", 10)
    assert type(again.value) is panic
    # The module stays usable after a failed call.
    Rule(*RULE_ARGS)
    with pytest.raises(ModuleNotFoundError):
        __import__("pyo3_runtime")
