"""Chunker.get_chunks: argument list, conversions, the order of failures, cutting with overlap,
the vectors, chunk starts at character boundaries, panics, threads and leaks."""
import gc
import inspect
import sys
import threading
import time

import numpy as np
import pytest

from velmic import Chunker, PyNodeType, Rule

U64_MAX = 2**64 - 1

# Every position costs nothing: starts fall at 0, n, 2n, ... (farthest start on ties).
FLAT = Chunker([Rule(PyNodeType.Root, "const", 0, "const", 0)])
GRANULARITY_MESSAGE = "granularity must be either 'characters' or 'tokens'"
CHINESE = ("# 长城\n\n长城是中国古代的军事防御工程，修筑历史可上溯到西周时期。"
           "春秋战国时期各国为了相互防御，各自在形势险要的地方修筑长城。\n\n"
           "- 秦朝统一后连接各国长城\n- 明朝大规模修筑，今天所见多为明长城\n\n"
           "> 不到长城非好汉。\n\n" * 4)
EMOJI = ("# Emoji 🎉🎊\n\n" + "🦜🦩🪿🐉🧌🫠🫥🪬🫶🏽👩🏾‍🚀🧑‍🤝‍🧑 dense line 🇺🇳🇯🇵 ok.\n\n" * 6
         + "Mixed: ünïcödé — “quotes” 😀😃😄😁😆😅🤣😂🙂🙃🫠😉\n")
JAPANESE = ("# 日本語\n\n吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
            "何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。\n\n") * 5


def raised(callable_, *args, **kwargs):
    with pytest.raises(BaseException) as info:
        callable_(*args, **kwargs)
    return info.value


def spans(result):
    return [(chunk.start_index, chunk.end_index) for chunk in result.chunks]


def is_boundary(data, position):
    return position == len(data) or (0 <= position < len(data) and not 0x80 <= data[position] < 0xC0)


def assert_well_cut(text, result):
    """Chunks start at 0, in order, at character boundaries, and hold the bytes they name."""
    data = text.encode()
    chunks = result.chunks
    assert chunks[0].start_index == 0 and chunks[-1].end_index == len(data)
    for chunk in chunks:
        assert is_boundary(data, chunk.start_index) and is_boundary(data, chunk.end_index)
        assert chunk.text == data[chunk.start_index:chunk.end_index].decode()
    starts = [chunk.start_index for chunk in chunks]
    assert starts == sorted(set(starts))


# --- the method itself ------------------------------------------------------------------------

def test_signature_and_docstring():
    method = Chunker.get_chunks
    assert method.__doc__ == "split text using the power of wonderous mathematics"
    assert method.__text_signature__ == (
        '($self, text, chunk_size, granularity="characters", model="gpt-4o-mini", overlap=0, '
        'return_vectors=False)')
    assert str(inspect.signature(method)) == (
        "(self, /, text, chunk_size, granularity='characters', model='gpt-4o-mini', overlap=0, "
        "return_vectors=False)")


def test_argument_list_errors():
    get = Chunker().get_chunks
    cases = [
        ((), {}, "Chunker.get_chunks() missing 2 required positional arguments: 'text' and "
                 "'chunk_size'"),
        (("x",), {}, "Chunker.get_chunks() missing 1 required positional argument: "
                     "'chunk_size'"),
        ((), {"granularity": "tokens", "text": "x"},
         "Chunker.get_chunks() missing 1 required positional argument: 'chunk_size'"),
        (("x", 1, "characters", "gpt-4o", 0, False, None), {},
         "Chunker.get_chunks() takes from 2 to 6 positional arguments but 7 were given"),
        (("x", 1, "characters", "gpt-4o", 0, False, None), {"bogus": 1},
         "Chunker.get_chunks() takes from 2 to 6 positional arguments but 7 were given"),
        ((), {"bogus": 1}, "Chunker.get_chunks() got an unexpected keyword argument 'bogus'"),
        ((), {"zeta": 1, "alpha": 2},
         "Chunker.get_chunks() got an unexpected keyword argument 'zeta'"),
        (("x", 1), {"text": "y"}, "Chunker.get_chunks() got multiple values for argument 'text'"),
        (("x", 1, "tokens"), {"granularity": "characters"},
         "Chunker.get_chunks() got multiple values for argument 'granularity'"),
        (("",), {"chunk_size": -1, "Text": ""},
         "Chunker.get_chunks() got an unexpected keyword argument 'Text'"),
    ]
    for args, kwargs, message in cases:
        error = raised(get, *args, **kwargs)
        assert type(error) is TypeError and str(error) == message, (args, kwargs)
        assert not hasattr(error, "__notes__")


def test_conversion_errors_carry_the_parameter_note():
    good = dict(text="x", chunk_size=1, granularity="characters", model="gpt-4o-mini",
                overlap=0, return_vectors=False)
    cases = [
        ("text", 5, TypeError, "'int' object is not an instance of 'str'"),
        ("text", None, TypeError, "'None' is not an instance of 'str'"),
        ("text", b"abc", TypeError, "'bytes' object is not an instance of 'str'"),
        ("text", "lone \ud800 surrogate", UnicodeEncodeError, None),
        ("chunk_size", -1, OverflowError, None),
        ("chunk_size", 2**64, OverflowError, None),
        ("chunk_size", 1.0, TypeError, None),
        ("chunk_size", "5", TypeError, None),
        ("chunk_size", None, TypeError, None),
        ("granularity", None, TypeError, "'None' is not an instance of 'str'"),
        ("granularity", b"tokens", TypeError, "'bytes' object is not an instance of 'str'"),
        ("model", 4, TypeError, "'int' object is not an instance of 'str'"),
        ("model", "\udfff", UnicodeEncodeError, None),
        ("overlap", None, TypeError, None),
        ("overlap", -3, OverflowError, None),
        ("overlap", 0.5, TypeError, None),
        ("return_vectors", 1, TypeError, "'int' object is not an instance of 'bool'"),
        ("return_vectors", 0, TypeError, "'int' object is not an instance of 'bool'"),
        ("return_vectors", None, TypeError, "'None' is not an instance of 'bool'"),
        ("return_vectors", "True", TypeError, "'str' object is not an instance of 'bool'"),
        ("return_vectors", np.int8(1), TypeError, "'int8' object is not an instance of 'bool'"),
    ]
    for name, value, error_class, message in cases:
        error = raised(Chunker().get_chunks, **{**good, name: value})
        assert type(error) is error_class, (name, value)
        if message is not None:
            assert str(error) == message and error.args == (message,)
        assert error.__notes__ == [f"while processing '{name}'"], (name, value)
    # Several bad arguments: the first in parameter order is the one reported.
    error = raised(Chunker().get_chunks, b"text", -1, None, None, None, None)
    assert type(error) is TypeError and error.__notes__ == ["while processing 'text'"]
    error = raised(Chunker().get_chunks, "text", 1, "characters", "gpt-4o-mini", -1, 1)
    assert type(error) is OverflowError and error.__notes__ == ["while processing 'overlap'"]


def test_accepted_argument_forms():
    class Text(str):
        pass

    class Index:
        def __index__(self):
            return 10

    text = "abcdefghij" * 5
    expected = spans(FLAT.get_chunks(text, 10))
    assert expected == [(0, 10), (10, 20), (20, 30), (30, 40), (40, 50)]
    forms = [
        ((Text(text), Index()), {}),
        ((text,), {"chunk_size": np.uint64(10)}),
        ((), {"return_vectors": False, "overlap": 0, "model": "gpt-4o-mini",
              "granularity": "characters", "chunk_size": 10, "text": text}),
        ((text, 10, Text("characters"), Text("gpt-4o-mini"), False, np.False_), {}),
    ]
    for args, kwargs in forms:
        assert spans(FLAT.get_chunks(*args, **kwargs)) == expected
    assert len(FLAT.get_chunks(text, True).chunks) == 50  # True counts as 1
    assert spans(FLAT.get_chunks(text, U64_MAX)) == [(0, 50)]
    for flag in (np.True_, np.bool_(True)):
        assert FLAT.get_chunks(text, 10, return_vectors=flag).punishments == [0] * 50
    assert FLAT.get_chunks(text, 10, return_vectors=np.False_).punishments is None


# --- order of failures ------------------------------------------------------------------------

def panic(error, text):
    return (type(error).__name__ == "PanicException" and str(error) == text
            and error.args == (text,))


def test_failures_are_reported_in_order():
    get = Chunker().get_chunks
    model_failure = "invalid model or tokenizer selected: No tokenizer found for model nope"
    error = raised(get, "", -1, "bad", "nope", bogus=1)
    assert type(error) is TypeError and "unexpected keyword argument 'bogus'" in str(error)
    error = raised(get, "", -1, "bad", "nope")
    assert type(error) is OverflowError and error.__notes__ == ["while processing 'chunk_size'"]
    for granularity in ("bad", "characters", "tokens"):
        assert panic(raised(get, "", 0, granularity, "nope"), model_failure)
    for granularity in ("", "Tokens", "CHARACTERS", " tokens", "characters ", "token"):
        for text, size in (("", 0), ("abc", 0), ("héllo", 1), ("abc", 2)):
            error = raised(get, text, size, granularity)
            assert type(error) is ValueError and str(error) == GRANULARITY_MESSAGE
            assert not hasattr(error, "__notes__")
    for granularity in ("characters", "tokens"):
        assert panic(raised(get, "", 0, granularity), "assertion failed: !punishments.is_empty()")
        assert panic(raised(get, "", 5, granularity), "assertion failed: !punishments.is_empty()")
        assert panic(raised(get, "ab", 0, granularity), "assertion failed: n > 0")
    # A limit smaller than one character leaves no way to cut at character boundaries.
    for text, size in (("aé", 1), ("漢字", 2), ("🎉", 3)):
        error = raised(get, text, size)
        assert type(error) is ValueError and str(error) == "Invalid UTF-8 slice"
        assert not hasattr(error, "__notes__")


def test_panic_is_a_base_exception_and_the_chunker_stays_usable():
    chunker = Chunker()
    try:
        chunker.get_chunks("", 10)
    except Exception:  # noqa: BLE001 - must not catch it
        pytest.fail("PanicException was caught as an Exception")
    except BaseException as error:  # noqa: BLE001
        cls = type(error)
        assert (cls.__module__, cls.__name__, cls.__qualname__) == (
            "pyo3_runtime", "PanicException", "PanicException")
        assert not issubclass(cls, Exception) and issubclass(cls, BaseException)
        assert cls.__doc__
    assert spans(chunker.get_chunks("hello there", 100)) == [(0, 11)]
    error = raised(chunker.get_chunks, "x", 1, model="gpt-4.5")
    assert type(error) is cls
    assert str(error).startswith("invalid model or tokenizer selected")
    assert spans(chunker.get_chunks("hello there", 100, granularity="tokens")) == [(0, 11)]


# --- cutting ----------------------------------------------------------------------------------

def test_character_overlap_table():
    text = "x" * 25
    cases = [(0, [(0, 10), (10, 20), (20, 25)]), (3, [(0, 13), (10, 23), (20, 25)]),
             (10, [(0, 20), (10, 25), (20, 25)]), (25, [(0, 25), (10, 25), (20, 25)]),
             (U64_MAX, [(0, 25), (10, 25), (20, 25)])]
    for overlap, expected in cases:
        result = FLAT.get_chunks(text, 10, overlap=overlap)
        assert spans(result) == expected, overlap
        assert [c.text for c in result.chunks] == [text[s:e] for s, e in expected]


def test_token_overlap_table():
    text = "Hey you guys is it"  # tokens at 0, 3, 7, 12, 15 under o200k_base
    assert [c.start_index for c in FLAT.get_chunks(text, 1, "tokens").chunks] == [0, 3, 7, 12, 15]
    cases = [(0, [(0, 7), (7, 15), (15, 18)]), (1, [(0, 12), (7, 18), (15, 18)]),
             (2, [(0, 15), (7, 18), (15, 18)]), (3, [(0, 18), (7, 18), (15, 18)]),
             (U64_MAX, [(0, 18), (7, 18), (15, 18)])]
    for overlap, expected in cases:
        assert spans(FLAT.get_chunks(text, 2, "tokens", overlap=overlap)) == expected, overlap


def test_text_that_fits_gives_one_chunk():
    for text, size, granularity in (("hello world", 11, "characters"),
                                    ("hello world", 2, "tokens"), ("é", 2, "characters"),
                                    (CHINESE, 10**9, "tokens"), (EMOJI, U64_MAX, "characters")):
        result = Chunker().get_chunks(text, size, granularity, overlap=5)
        assert spans(result) == [(0, len(text.encode()))]
        assert result.chunks[0].text == text


def test_models_select_their_encodings():
    text = "Quantisation of 2048-dimensional embeddings isn't trivial!"
    by_model = {model: tuple(spans(FLAT.get_chunks(text, 1, "tokens", model)))
                for model in ("gpt-4o-mini", "gpt-4o", "gpt-4", "gpt2", "gpt-oss-20b")}
    assert by_model["gpt-4o-mini"] == by_model["gpt-4o"] == by_model["gpt-oss-20b"]
    assert len({by_model["gpt-4o"], by_model["gpt-4"], by_model["gpt2"]}) == 3
    for model in ("cl100k_base", "GPT-4", "", "gpt-4.5"):
        error = raised(FLAT.get_chunks, text, 5, model=model)
        assert str(error) == ("invalid model or tokenizer selected: No tokenizer found for "
                              f"model {model}")


def test_model_failure_names_the_whole_model():
    error = raised(FLAT.get_chunks, "x", 1, model="no\x00such")
    assert str(error) == ("invalid model or tokenizer selected: No tokenizer found for model "
                          "no\x00such")


# --- vectors ----------------------------------------------------------------------------------

def test_vector_shapes():
    text = "# Title\n\nSome words here. And more.\n\n- item\n- other item\n"
    size = len(text.encode())
    for granularity, chunk_size in (("characters", 20), ("tokens", 4)):
        result = Chunker().get_chunks(text, chunk_size, granularity, return_vectors=True)
        assert type(result.punishments) is list and type(result.punishment_breakdown[0]) is list
        assert len(result.punishments) == size
        assert len(result.punishment_breakdown) == 13
        assert all(len(row) == size for row in result.punishment_breakdown)
        assert result.punishments == [sum(column) % 2**64
                                      for column in zip(*result.punishment_breakdown)]
    word = Rule(PyNodeType.Word, "const", 7, "const", 0)
    heading = Rule(PyNodeType.Heading, "linear", 1, "triangular", 2)
    result = Chunker([word, heading, word]).get_chunks(text, 20, return_vectors=True)
    rows = result.punishment_breakdown
    assert len(rows) == 3 and rows[0] == rows[2]
    assert Chunker([heading]).get_chunks(text, 20, return_vectors=True).punishment_breakdown == [
        rows[1]]
    assert Chunker([]).get_chunks(text, 20, return_vectors=True).punishment_breakdown == (
        Chunker().get_chunks(text, 20, return_vectors=True).punishment_breakdown)


def test_chunker_keeps_its_own_copy_of_the_rules():
    text = "One. Two three.\n\nFour five six seven.\n" * 3
    rules = [Rule(PyNodeType.Sentence, "const", 100, "const", 0)]
    chunker = Chunker(rules)
    before = chunker.get_chunks(text, 12, return_vectors=True)
    rules.append(Rule(PyNodeType.Root, "const", 5, "const", 5))
    after_append = chunker.get_chunks(text, 12, return_vectors=True)
    rules.clear()
    after_clear = chunker.get_chunks(text, 12, return_vectors=True)
    for result in (after_append, after_clear):
        assert spans(result) == spans(before)
        assert result.punishment_breakdown == before.punishment_breakdown


# --- chunk starts at character boundaries ------------------------------------------------------

def cheapest_path(punishments, n, allowed):
    """The cheapest list of starts over the allowed positions: wrapping sums, the farthest next
    start on ties, None when no allowed path exists."""
    size = len(punishments)
    cost, next_start = [None] * size, [None] * size
    for j in range(size - 1, -1, -1):
        if not allowed[j]:
            continue
        if size - j <= n:
            cost[j] = punishments[j]
            continue
        for k in range(j + 1, j + n + 1):
            if cost[k] is not None:
                value = (punishments[j] + cost[k]) % 2**64
                if next_start[j] is None or value <= cost[j]:
                    cost[j], next_start[j] = value, k
    if cost[0] is None:
        return None
    path = [0]
    while next_start[path[-1]] is not None:
        path.append(next_start[path[-1]])
    return path


def reference_character_cuts(text, punishments, chunk_size, overlap, boundaries_only):
    """Character-granularity cuts as the plain algorithm makes them (boundaries_only false) or
    with starts and overlap ends kept at character boundaries (true)."""
    data = text.encode()
    allowed = [is_boundary(data, i) if boundaries_only else True for i in range(len(data))]
    starts = cheapest_path(punishments, chunk_size, allowed)
    if starts is None:
        return None
    cuts = []
    for k, start in enumerate(starts):
        end = len(data) if k + 1 == len(starts) else min(len(data), starts[k + 1] + overlap)
        while boundaries_only and not is_boundary(data, end):
            end -= 1
        cuts.append((start, end))
    return cuts


def test_character_cuts_match_a_reference_and_change_nothing_that_already_worked():
    plain_successes = 0
    for text in ("Plain ASCII text. With sentences, words and\n\n# a heading\n" * 3,
                 "Ça va? Très bien. Über straße, naïve café.\n\n" * 4, CHINESE[:400], EMOJI[:300]):
        punishments = Chunker().get_chunks(text, 10**9, return_vectors=True).punishments
        for chunk_size in (4, 5, 7, 16, 33):
            for overlap in (0, 1, 6):
                plain = reference_character_cuts(text, punishments, chunk_size, overlap, False)
                data = text.encode()
                plain_ok = all(is_boundary(data, p) for cut in plain for p in cut)
                try:
                    result = spans(Chunker().get_chunks(text, chunk_size, overlap=overlap))
                except ValueError as error:
                    assert str(error) == "Invalid UTF-8 slice"
                    assert not plain_ok
                    assert reference_character_cuts(text, punishments, chunk_size, overlap,
                                                     True) is None
                    continue
                if plain_ok:
                    plain_successes += 1
                    assert result == plain, (text[:20], chunk_size, overlap)
                assert result == reference_character_cuts(text, punishments, chunk_size, overlap,
                                                          True)
    assert plain_successes >= 20


@pytest.mark.parametrize("text", [CHINESE, JAPANESE, EMOJI], ids=["chinese", "japanese", "emoji"])
def test_multibyte_documents_chunk_in_both_granularities(text):
    # Some of these characters take three tokens: three is the smallest limit that fits them all.
    for granularity, sizes in (("characters", (7, 20, 64, 300)), ("tokens", (3, 4, 8, 40))):
        for chunk_size in sizes:
            for overlap in (0, 1, 5):
                result = Chunker().get_chunks(text, chunk_size, granularity, overlap=overlap)
                assert_well_cut(text, result)
                if overlap == 0:
                    assert "".join(c.text for c in result.chunks) == text
                if granularity == "characters":
                    starts = [c.start_index for c in result.chunks] + [len(text.encode())]
                    assert max(b - a for a, b in zip(starts, starts[1:])) <= chunk_size


def test_token_starts_inside_a_character_are_never_chosen():
    # Each of these emoji is several tokens under o200k_base, so a chunk of one token cannot hold
    # it, while two or three tokens do.
    text = "🪿🫠🧌"
    error = raised(Chunker().get_chunks, text, 1, "tokens")
    assert type(error) is ValueError and str(error) == "Invalid UTF-8 slice"
    for chunk_size in (3, 4, 6):
        for overlap in (0, 1, 2):
            assert_well_cut(text, Chunker().get_chunks(text, chunk_size, "tokens",
                                                       overlap=overlap))


# --- threads and leaks ------------------------------------------------------------------------

def test_threads_sharing_one_chunker_get_the_serial_results():
    chunker = Chunker([Rule(PyNodeType.Word, "const", 150, "const", 0),
                       Rule(PyNodeType.Sentence, "inverse_triangular", 30, "linear", 1)])
    requests = [(CHINESE, 40, "characters", 3), (EMOJI, 8, "tokens", 2),
                ("Plain text. " * 200, 100, "characters", 0), (JAPANESE, 16, "tokens", 0)]

    def run(request):
        text, size, granularity, overlap = request
        result = chunker.get_chunks(text, size, granularity, overlap=overlap,
                                    return_vectors=True)
        return spans(result), [c.text for c in result.chunks], result.punishments

    serial = [run(request) for request in requests]
    mismatches, calls = [], [0]
    deadline = time.monotonic() + 2.0

    def worker(offset):
        i = offset
        while time.monotonic() < deadline:
            if run(requests[i % len(requests)]) != serial[i % len(requests)]:
                mismatches.append(i)
            i += 1
            calls[0] += 1

    threads = [threading.Thread(target=worker, args=(i,)) for i in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not mismatches and calls[0] >= 8


def test_repeated_calls_and_failures_leave_no_python_objects_behind():
    chunker = Chunker([Rule(PyNodeType.Word, "const", 1, "const", 0)])
    calls = [
        lambda: chunker.get_chunks("Some text. More text here.", 8, return_vectors=True).chunks,
        lambda: chunker.get_chunks("Some text.", 3, "tokens", overlap=1),
        lambda: chunker.get_chunks(b"x", 1),
        lambda: chunker.get_chunks("x", -1),
        lambda: chunker.get_chunks("x", 1, return_vectors=1),
        lambda: chunker.get_chunks("x", 1, bogus=1),
        lambda: chunker.get_chunks("x", 1, "nope"),
        lambda: chunker.get_chunks("x", 1, model="nope"),
        lambda: chunker.get_chunks("", 1),
        lambda: chunker.get_chunks("x", 0),
        lambda: chunker.get_chunks("é", 1),
        lambda: Chunker([Rule(PyNodeType.Text, "const", 1, "const", 1), 5]),
        lambda: Rule(PyNodeType.Text, "const", 1, "nope", 1),
    ]

    def run_all(times):
        for _ in range(times):
            for call in calls:
                try:
                    call()
                except BaseException:  # noqa: BLE001
                    pass

    run_all(50)
    gc.collect()
    before = sys.getallocatedblocks()
    run_all(1000)
    gc.collect()
    # One block kept by any one kind of call would make at least 1,000; caches of the interpreter
    # itself account for a few hundred at most.
    assert sys.getallocatedblocks() - before < 500
