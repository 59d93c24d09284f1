"""The module velmic: its attributes, __all__, re-import, and the conventions of its classes."""

import gc
import importlib.util
import sys
import weakref

import pytest

import velmic
from velmic import Chunk, Chunker, PyNodeType, Rule

REGISTERED = ["Chunk", "Chunker", "PyNodeType", "Rule"]
CLASSES = [Chunk, Chunker, PyNodeType, Rule]


def fresh_module():
    """A new velmic module object that the exec step has not run on yet."""
    spec = importlib.util.find_spec("velmic")
    return spec, importlib.util.module_from_spec(spec)


def test_module_attributes():
    assert velmic.__all__ == REGISTERED
    assert velmic.__doc__ == ""
    assert [name for name in dir(velmic) if not name.startswith("_")] == REGISTERED
    assert not hasattr(velmic, "ChunkedDocument")
    namespace = {}
    exec("from velmic import *", namespace)
    assert sorted(k for k in namespace if k != "__builtins__") == REGISTERED


def test_reimport_registers_the_same_class_objects():
    first = {name: getattr(velmic, name) for name in REGISTERED}
    root = PyNodeType.Root
    saved = sys.modules.pop("velmic")
    try:
        again = importlib.import_module("velmic")
        assert again is not saved
        assert again.__all__ == REGISTERED
        for name in REGISTERED:
            assert getattr(again, name) is first[name]
        assert again.PyNodeType.Root is root
    finally:
        sys.modules["velmic"] = saved


def test_exec_appends_to_an_existing_all_list():
    spec, module = fresh_module()
    module.__all__ = ["mine"]
    spec.loader.exec_module(module)
    assert module.__all__ == ["mine"] + REGISTERED
    assert module.Chunk is Chunk


@pytest.mark.parametrize("value, shown", [(("mine",), "tuple"), (None, "None"), ("abc", "str")])
def test_exec_fails_when_all_is_not_a_list(value, shown):
    spec, module = fresh_module()
    module.__all__ = value
    with pytest.raises(TypeError) as caught:
        spec.loader.exec_module(module)
    if value is None:
        assert caught.value.args == ("'None' is not an instance of 'list'",)
    else:
        assert caught.value.args == (f"'{shown}' object is not an instance of 'list'",)
    assert not hasattr(module, "Chunk")  # the first registration failed; nothing was set


@pytest.mark.parametrize("cls", CLASSES, ids=REGISTERED)
def test_class_conventions(cls):
    name = cls.__name__
    assert cls.__module__ == "builtins"
    assert cls.__qualname__ == name
    assert cls.__bases__ == (object,)
    assert repr(cls) == f"<class 'builtins.{name}'>"
    with pytest.raises(TypeError):
        type("Derived", (cls,), {})
    # Not an immutable type: the class namespace can be changed from Python.
    cls.added_by_test = 1
    assert cls.added_by_test == 1
    del cls.added_by_test
    assert not hasattr(cls, "added_by_test")


@pytest.mark.parametrize("cls", [Chunk, PyNodeType], ids=["Chunk", "PyNodeType"])
def test_classes_without_constructor_cannot_be_called(cls):
    for make in [cls, lambda: cls(0), lambda: object.__new__(cls)]:
        with pytest.raises(TypeError, match="cannot create"):
            make()


@pytest.mark.parametrize("cls", [Rule, Chunker], ids=["Rule", "Chunker"])
def test_constructors_cannot_be_bypassed(cls):
    with pytest.raises(TypeError, match="is not safe"):
        object.__new__(cls)


def sample_instances():
    return [Rule(PyNodeType.Paragraph, "const", 50, "const", 0), Chunker(), PyNodeType.Root]


@pytest.mark.parametrize("obj", sample_instances(), ids=["Rule", "Chunker", "PyNodeType"])
def test_instances_have_no_dict_and_no_weak_references(obj):
    assert not hasattr(obj, "__dict__")
    with pytest.raises(AttributeError):
        obj.anything = 1
    with pytest.raises(TypeError):
        weakref.ref(obj)


def test_rule_and_chunker_compare_and_hash_by_identity():
    first = Rule(PyNodeType.Paragraph, "const", 50, "const", 0)
    second = Rule(PyNodeType.Paragraph, "const", 50, "const", 0)
    assert first == first and first != second
    assert hash(first) == hash(first) and len({first, second}) == 2
    chunker = Chunker()
    assert chunker == chunker and chunker != Chunker()


def test_docstrings_and_signatures():
    assert Rule.__doc__ == "the Rule defines the punishment we will enact upon our poor text"
    assert Rule.__text_signature__ == "(nodetype, on_punishment, on_scale, off_punishment, off_scale)"
    assert Chunker.__doc__ == (
        "chunker is the wrapper on the logic for splitting text\n"
        "it will become more elaborate with time, but theres a chance the users wont love it for that"
    )
    assert Chunker.__text_signature__ == "(rules=None)"
    assert Chunk.__doc__ == (
        "the Chunk is the user frienlyl wrapper on the output text.\n"
        "it maintains enough context to provide value to the user, or so i hope..."
    )
    assert PyNodeType.__doc__ is None
    assert Chunker.get_chunks.__doc__ == "split text using the power of wonderous mathematics"
    assert Chunker.get_chunks.__text_signature__ == (
        '($self, text, chunk_size, granularity="characters", model="gpt-4o-mini", '
        "overlap=0, return_vectors=False)"
    )


def test_objects_release_their_class():
    # Every object holds a reference to its (heap) class and gives it back when released.
    def make():
        return [(Rule(PyNodeType.Code, "linear", 1, "const", 2), Chunker()) for _ in range(100)]

    make()  # the interpreter's call caches settle on the first round
    gc.collect()  # objects of earlier tests held in cycles
    before = sys.getrefcount(Rule), sys.getrefcount(Chunker)
    objects = make()
    assert sys.getrefcount(Rule) == before[0] + 100
    del objects
    gc.collect()
    assert (sys.getrefcount(Rule), sys.getrefcount(Chunker)) == before
