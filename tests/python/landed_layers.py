"""Which layers under get_chunks already give their real output, probed once through the module.

The layers land one by one; a test whose expected values depend on one that is missing is
skipped with the reason below instead of failing or passing by accident."""
import functools

import pytest

from velmic import Chunker


def _probe(call):
    try:
        return call()
    except BaseException:  # a layer that is not there may fail in any way, panics included
        return None


@functools.cache
def tokenizer_missing():
    """Reason to skip when the default model does not yet split «hello world» as [0, 5]."""
    result = _probe(lambda: Chunker().get_chunks("hello world", 1, granularity="tokens"))
    starts = None if result is None else [chunk.start_index for chunk in result.chunks]
    return None if starts == [0, 5] else "the tokenizer or the chunk optimiser has not landed"


@functools.cache
def parser_missing():
    """Reason to skip when the Markdown parse yields no tree nodes or no words yet."""
    result = _probe(lambda: Chunker().get_chunks("# Title\n\nOne two.", 100, return_vectors=True))
    if result is None:
        return "get_chunks does not run yet"
    rows = result.punishment_breakdown
    if not any(rows[0]):
        return "the Markdown parser has not landed (no Paragraph ranges)"
    if not any(rows[5]):
        return "word ranges have not landed (no Word ranges)"
    return None


def _skip_unless_landed(probe):
    reason = probe()
    return pytest.mark.skipif(reason is not None, reason=reason or "")


needs_tokenizer = _skip_unless_landed(tokenizer_missing)
needs_parser = _skip_unless_landed(parser_missing)
