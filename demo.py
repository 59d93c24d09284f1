"""Chunks a Markdown file (the project's README by default) by tokens of the default model and
shows every chunk.

    python demo.py [MARKDOWN_FILE] [CHUNK_SIZE]

A chunk's size in tokens is the least chunk size under which its text comes back as one chunk."""
import sys
from pathlib import Path

import velmic


def token_count(chunker: velmic.Chunker, text: str) -> int:
    """Number of tokens of text: binary search for the least limit that keeps it whole."""
    low, high = 1, max(1, len(text.encode()))
    while low < high:
        middle = (low + high) // 2
        try:
            whole = len(chunker.get_chunks(text, middle, granularity="tokens").chunks) == 1
        except ValueError:  # no cut at character boundaries fits such a small limit
            whole = False
        if whole:
            high = middle
        else:
            low = middle + 1
    return low


def main() -> None:
    path = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent / "README.md"
    chunk_size = int(sys.argv[2]) if len(sys.argv) > 2 else 64
    text = path.read_text(encoding="utf-8")

    chunker = velmic.Chunker()
    document = chunker.get_chunks(text, chunk_size, granularity="tokens")
    print(f"{path.name}: {len(text.encode())} bytes, {token_count(chunker, text)} tokens "
          f"(gpt-4o-mini), chunks of at most {chunk_size} tokens -> {document}")
    print(f"{'#':>3} {'start':>6} {'end':>6} {'tokens':>6}  first line")
    for index, chunk in enumerate(document.chunks):
        first_line = next((line.strip() for line in chunk.text.splitlines() if line.strip()), "")
        if len(first_line) > 60:
            first_line = first_line[:57] + "..."
        print(f"{index:>3} {chunk.start_index:>6} {chunk.end_index:>6} "
              f"{token_count(chunker, chunk.text):>6}  {first_line}")


if __name__ == "__main__":
    main()
