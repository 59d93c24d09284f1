"""The Markdown trees of the fixture documents, node for node, through the mdast-dump tool.

Each document of every fixture file in tests/data/markdown that records nodes must give exactly
its recorded node list; the first differences are reported. The documents that once crashed the
reference library (parser-crashes*.jsonl, texts only) must give ranges that lie within the text
and nest.
"""

import json
import os
import pathlib
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
DATA = ROOT / "tests" / "data" / "markdown"
BUILD = pathlib.Path(os.environ.get("VELMIC_BUILD_DIR", ROOT / "build"))
DUMP = BUILD / "tools" / "mdast-dump"
CRASH_FILES = sorted(p.stem for p in DATA.glob("parser-crashes*.jsonl"))
FIXTURE_FILES = sorted(p.stem for p in DATA.glob("*.jsonl") if p.stem not in CRASH_FILES)

HTML = 15
CODE = 23


def load(name):
    with open(DATA / f"{name}.jsonl", encoding="utf-8") as f:
        return [json.loads(line) for line in f]


def dump(texts):
    payload = b"\0".join(t.encode("utf-8") for t in texts)
    result = subprocess.run([str(DUMP)], input=payload, capture_output=True, check=True)
    return json.loads(result.stdout)


def compare(documents):
    got = dump([d["text"] for d in documents])
    mismatched = []
    for document, nodes in zip(documents, got):
        want = [list(n) for n in document["nodes"]]
        if want != nodes:
            mismatched.append((document, want, nodes))
    return mismatched


def describe(document, want, nodes):
    first = next((i for i, (a, b) in enumerate(zip(want, nodes)) if a != b), min(len(want), len(nodes)))
    return (f"{document['name']} {document['text'][:120]!r}: node {first}: "
            f"want {want[first:first + 3]} got {nodes[first:first + 3]}")


@pytest.mark.parametrize("name", FIXTURE_FILES)
def test_fixture_trees_match(name):
    documents = load(name)
    mismatched = compare(documents)
    print(f"{name}: {len(documents) - len(mismatched)}/{len(documents)} identical")
    assert not mismatched, "\n".join(describe(*m) for m in mismatched[:20])


@pytest.mark.parametrize("name", CRASH_FILES)
def test_crash_documents_give_nested_ranges(name):
    # As in the reference's trees, a fence or HTML block may keep one line ending past the end
    # of its container.
    documents = load(name)
    for document, nodes in zip(documents, dump([d["text"] for d in documents])):
        text = document["text"].encode("utf-8")
        stack = []
        for kind, start, end in nodes:
            assert 0 <= start <= end <= len(text), (document["name"], kind, start, end)
            while stack and start >= stack[-1]:
                stack.pop()
            if stack and end > stack[-1]:
                overhang = text[stack[-1]:end]
                assert kind in (CODE, HTML) and overhang in (b"\n", b"\r", b"\r\n"), (
                    document["name"], kind, start, end)
            stack.append(end)
