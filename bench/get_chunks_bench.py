"""Throughput of whole get_chunks calls, as Python code sees them.

    PYTHONPATH=build/python python3.14 bench/get_chunks_bench.py [--repeat N]

Prints, for the 282 documents of tests/data/markdown/real-documents.jsonl, MB/s of get_chunks
with the built-in rules and the default model: once over all of them joined into one long text,
once as 282 separate calls; by bytes (chunk size 1000) and by tokens (chunk size 256). Then the
time of one call on a 200-byte text (target: under 50 microseconds). Each figure is the best of
--repeat runs."""
import argparse
import json
import time
from pathlib import Path

from velmic import Chunker

DOCUMENTS = Path(__file__).resolve().parents[1] / "tests" / "data" / "markdown" / "real-documents.jsonl"
SHORT_TEXT = ("# Notes\n\nChunking splits a *Markdown* document at places that follow its "
              "structure. Each chunk fits the limit.\n\n- one item\n- another item with `code`\n"
              "- and a [link](https://example.org/chunks) too!!!\n")


def best_of(repeat, run):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()

    with DOCUMENTS.open(encoding="utf-8") as lines:
        texts = [json.loads(line)["text"] for line in lines]
    joined = "\n\n".join(texts)
    total_bytes = sum(len(text.encode()) for text in texts)
    chunker = Chunker()
    print(f"{len(texts)} documents, {total_bytes / 1e6:.2f} MB; joined: "
          f"{len(joined.encode()) / 1e6:.2f} MB")
    print(f"{'granularity':<12} {'chunk size':>10} {'one text MB/s':>14} {'282 calls MB/s':>15}")
    for granularity, chunk_size in (("characters", 1000), ("tokens", 256)):
        one = best_of(args.repeat, lambda: chunker.get_chunks(joined, chunk_size, granularity))
        each = best_of(args.repeat, lambda: [chunker.get_chunks(text, chunk_size, granularity)
                                             for text in texts])
        print(f"{granularity:<12} {chunk_size:>10} {len(joined.encode()) / one / 1e6:>14.1f} "
              f"{total_bytes / each / 1e6:>15.1f}")

    assert len(SHORT_TEXT.encode()) == 200
    calls = 20000
    for granularity, chunk_size in (("characters", 1000), ("characters", 50), ("tokens", 16)):
        seconds = best_of(args.repeat, lambda: [chunker.get_chunks(SHORT_TEXT, chunk_size,
                                                                   granularity)
                                                for _ in range(calls)])
        print(f"200-byte text, {granularity} {chunk_size}: {seconds / calls * 1e6:.1f} us per call "
              "(target: under 50)")


if __name__ == "__main__":
    main()
