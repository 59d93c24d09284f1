"""Chunk and ChunkedDocument: fresh copies on every read, representations, docstrings and the
class conventions of result objects."""
import gc

import pytest

import velmic
from velmic import Chunk, Chunker

TEXT = 'A "quoted" line with a \\ backslash.\nSecond line, é and 漢字.\n\nNew paragraph here.'


@pytest.fixture(scope="module")
def document():
    return Chunker().get_chunks(TEXT, 24, return_vectors=True)


def test_chunks_are_fresh_objects_with_equal_values(document):
    first, second = document.chunks, document.chunks
    assert first is not second and len(first) == len(second) >= 2
    assert first[0] is not second[0] and first[0] != second[0]
    for a, b in zip(first, second):
        assert (a.text, a.start_index, a.end_index) == (b.text, b.start_index, b.end_index)
        assert a.text is not b.text or len(a.text) <= 1
    assert "".join(chunk.text for chunk in first) == TEXT
    assert [type(chunk) for chunk in first] == [Chunk] * len(first)


def test_mutating_returned_lists_changes_nothing(document):
    chunks, punishments, breakdown = (document.chunks, document.punishments,
                                      document.punishment_breakdown)
    expected = ([(c.start_index, c.end_index) for c in chunks], list(punishments),
                [list(row) for row in breakdown])
    chunks.clear()
    punishments.append(7)
    breakdown[0][0] = -1
    breakdown.pop()
    assert [(c.start_index, c.end_index) for c in document.chunks] == expected[0]
    assert document.punishments == expected[1]
    assert document.punishment_breakdown == expected[2]
    assert document.punishments is not document.punishments
    assert document.punishment_breakdown[0] is not document.punishment_breakdown[0]


def test_chunk_outlives_its_document():
    result = Chunker().get_chunks(TEXT, 24)
    chunk = result.chunks[-1]
    values = (chunk.text, chunk.start_index, chunk.end_index)
    del result
    gc.collect()
    assert (chunk.text, chunk.start_index, chunk.end_index) == values
    assert chunk.end_index == len(TEXT.encode())


def test_vectors_are_none_unless_requested():
    result = Chunker().get_chunks(TEXT, 24)
    assert result.punishments is None and result.punishment_breakdown is None


def test_representations_show_text_unescaped():
    result = Chunker().get_chunks(TEXT, 1000)
    (chunk,) = result.chunks
    assert repr(chunk) == f"Chunk(start=0, end={len(TEXT.encode())}, content={TEXT})"
    assert str(chunk) == repr(chunk)
    assert repr(result) == "ChunkedDocument(chunk_count=1)" == str(result)
    several = Chunker().get_chunks(TEXT, 24)
    assert repr(several) == f"ChunkedDocument(chunk_count={len(several.chunks)})"


def test_docstrings():
    assert Chunk.__doc__ == ("the Chunk is the user frienlyl wrapper on the output text.\n"
                             "it maintains enough context to provide value to the user, or so i "
                             "hope...")
    document_class = type(Chunker().get_chunks("x", 1))
    assert document_class.__doc__ == (
        "chunked document contains everything a muzungu needs to recieve their chunks.")
    for name in ("text", "start_index", "end_index"):
        assert getattr(Chunk, name).__doc__ is None
    for name in ("chunks", "punishments", "punishment_breakdown"):
        assert getattr(document_class, name).__doc__ is None


def test_result_class_conventions(document):
    document_class = type(document)
    assert document_class.__name__ == document_class.__qualname__ == "ChunkedDocument"
    assert document_class.__module__ == "builtins"
    assert not hasattr(velmic, "ChunkedDocument") and "ChunkedDocument" not in velmic.__all__
    assert type(Chunker().get_chunks("y", 1)) is document_class
    chunk = document.chunks[0]
    for cls in (Chunk, document_class):
        with pytest.raises(TypeError):
            cls()
        with pytest.raises(TypeError):
            type("Derived", (cls,), {})
    for obj, names in ((chunk, ("text", "start_index", "end_index", "other")),
                       (document, ("chunks", "punishments", "punishment_breakdown", "other"))):
        for name in names:
            with pytest.raises(AttributeError):
                setattr(obj, name, None)
    for operation in (len, iter, lambda d: d[0]):
        with pytest.raises(TypeError):
            operation(document)
    assert hash(chunk) == hash(chunk) and hash(document) == hash(document)
    assert document == document and chunk == chunk
