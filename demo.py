"""Chunks the project's README by tokens of the default model and shows every chunk.

    python demo.py [MARKDOWN_FILE] [CHUNK_SIZE]

A second call with a chunk size of one token makes every token start a chunk start; counting the
token starts inside each chunk gives its size in tokens."""
import bisect
import sys
from pathlib import Path

import velmic

path = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent / "README.md"
chunk_size = int(sys.argv[2]) if len(sys.argv) > 2 else 64
text = path.read_text(encoding="utf-8")

chunker = velmic.Chunker()
document = chunker.get_chunks(text, chunk_size, granularity="tokens")
token_starts = [c.start_index for c in chunker.get_chunks(text, 1, granularity="tokens").chunks]

print(f"{path.name}: {len(text.encode())} bytes, {len(token_starts)} tokens (gpt-4o-mini), "
      f"chunks of at most {chunk_size} tokens -> {document}")
print(f"{'#':>3} {'start':>6} {'end':>6} {'tokens':>6}  first line")
for index, chunk in enumerate(document.chunks):
    tokens = (bisect.bisect_left(token_starts, chunk.end_index)
              - bisect.bisect_left(token_starts, chunk.start_index))
    first_line = next((line.strip() for line in chunk.text.splitlines() if line.strip()), "")
    if len(first_line) > 60:
        first_line = first_line[:57] + "..."
    print(f"{index:>3} {chunk.start_index:>6} {chunk.end_index:>6} {tokens:>6}  {first_line}")
