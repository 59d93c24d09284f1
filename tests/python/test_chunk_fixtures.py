"""End-to-end fixtures: 3,741 expected results of Chunker().get_chunks(text, **params) over the
documents of tests/data/markdown, both granularities, with and without overlap, multi-byte text
included."""
import json
from collections import defaultdict
from pathlib import Path

import pytest

from velmic import Chunker

DATA = Path(__file__).resolve().parents[1] / "data"


def load_cases():
    texts = {}
    for path in sorted((DATA / "markdown").glob("*.jsonl")):
        with path.open(encoding="utf-8") as lines:
            for line in lines:
                document = json.loads(line)
                texts[document["name"]] = document["text"]
    cases = defaultdict(list)
    with (DATA / "chunks" / "cases.jsonl").open(encoding="utf-8") as lines:
        for line in lines:
            case = json.loads(line)
            cases[case["params"].get("granularity", "characters")].append(case)
    return texts, cases


TEXTS, CASES = load_cases()


@pytest.mark.parametrize("granularity", ["characters", "tokens"])
def test_fixture_cases(granularity):
    chunker = Chunker()
    found = []
    for case in CASES[granularity]:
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
    assert not found, f"{len(found)} of {len(CASES[granularity])} cases differ: {found[:5]}"
