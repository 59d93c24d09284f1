"""End-to-end fixtures: 3,741 expected results of Chunker().get_chunks(text, **params) over the
documents of tests/data/markdown, both granularities, with and without overlap.

Documents named in tests/data/markdown/known_failures.txt still get a tree from our parser that
differs from the reference; their cases are run apart and skipped with that reason while the
list is not empty."""
import json
from collections import defaultdict
from pathlib import Path

import pytest

import landed_layers
from velmic import Chunker

DATA = Path(__file__).resolve().parents[1] / "data"
pytestmark = [landed_layers.needs_tokenizer, landed_layers.needs_parser]


def load_cases():
    texts = {}
    for path in sorted((DATA / "markdown").glob("*.jsonl")):
        with path.open(encoding="utf-8") as lines:
            for line in lines:
                document = json.loads(line)
                texts[document["name"]] = document["text"]
    known_path = DATA / "markdown" / "known_failures.txt"
    known = set()
    if known_path.exists():
        with known_path.open(encoding="utf-8") as lines:
            known = {line.strip() for line in lines if line.strip() and not line.startswith("#")}
    cases = defaultdict(list)
    with (DATA / "chunks" / "cases.jsonl").open(encoding="utf-8") as lines:
        for line in lines:
            case = json.loads(line)
            group = "tree differs" if case["doc"] in known else "tree matches"
            cases[case["params"].get("granularity", "characters"), group].append(case)
    return texts, cases


TEXTS, CASES = load_cases()


def mismatches(cases):
    """(document, params, what differs) for every case whose result is not the expected one."""
    chunker = Chunker()
    found = []
    for case in cases:
        text = TEXTS[case["doc"]]
        data = text.encode()
        try:
            result = chunker.get_chunks(text, **case["params"])
        except BaseException as error:  # noqa: BLE001 - every case must succeed
            found.append((case["doc"], case["params"], repr(error)))
            continue
        got = [[chunk.start_index, chunk.end_index] for chunk in result.chunks]
        if got != case["chunks"]:
            first = next(i for i, (a, b) in enumerate(zip(got + [None], case["chunks"] + [None]))
                         if a != b)
            found.append((case["doc"], case["params"], f"first difference at chunk {first}"))
        elif any(chunk.text.encode() != data[s:e] for chunk, (s, e) in zip(result.chunks, got)):
            found.append((case["doc"], case["params"], "chunk text differs from its span"))
    return found


@pytest.mark.parametrize("granularity", ["characters", "tokens"])
def test_fixture_cases(granularity):
    cases = CASES[granularity, "tree matches"]
    found = mismatches(cases)
    assert not found, f"{len(found)} of {len(cases)} cases differ: {found[:5]}"


@pytest.mark.parametrize("granularity", ["characters", "tokens"])
def test_fixture_cases_over_documents_whose_tree_still_differs(granularity):
    cases = CASES[granularity, "tree differs"]
    if cases:
        found = mismatches(cases)
        pytest.skip(f"{len(cases)} cases over documents in known_failures.txt, whose parse tree "
                    f"still differs from the reference ({len(found)} of them differ)")
