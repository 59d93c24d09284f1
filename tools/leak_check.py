"""Memory of the process over many get_chunks calls, successes and every kind of failure.

    PYTHONPATH=build/python python3.14 tools/leak_check.py [--calls N]

Runs N rounds (default 10,000); each round makes one call of every kind below. Prints the resident
set size and the interpreter's allocated block count after each tenth of the rounds: both stay
flat when nothing leaks, neither on the C++ side nor in Python references."""
import argparse
import sys

from velmic import Chunker, PyNodeType, Rule

TEXT = ("# Title\n\nSome words in a sentence. Another one, with *emphasis* and `code`.\n\n"
        "- item one\n- item two 漢字 and 🎉\n\n> quoted text\n") * 3


def resident_kib():
    with open("/proc/self/status", encoding="ascii") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--calls", type=int, default=10_000)
    args = parser.parse_args()

    chunker = Chunker([Rule(PyNodeType.Word, "const", 150, "const", 0),
                       Rule(PyNodeType.Heading, "linear", 1, "reverse_linear", 0)])
    default = Chunker()
    kinds = {
        "characters": lambda: default.get_chunks(TEXT, 40, overlap=5).chunks,
        "tokens+vectors": lambda: chunker.get_chunks(TEXT, 8, "tokens", overlap=2,
                                                     return_vectors=True).punishment_breakdown,
        "argument list": lambda: default.get_chunks(TEXT),
        "conversion": lambda: default.get_chunks(TEXT, -1),
        "return_vectors type": lambda: default.get_chunks(TEXT, 5, return_vectors=1),
        "model": lambda: default.get_chunks(TEXT, 5, model="nope"),
        "granularity": lambda: default.get_chunks(TEXT, 5, "words"),
        "empty text": lambda: default.get_chunks("", 5),
        "chunk size 0": lambda: default.get_chunks(TEXT, 0),
        "utf-8 slice": lambda: default.get_chunks("漢字", 2),
        "rule name": lambda: Rule(PyNodeType.Text, "const", 1, "nope", 1),
        "chunker item": lambda: Chunker([Rule(PyNodeType.Text, "const", 1, "const", 1), 5]),
    }
    outcomes = {}
    for name, call in kinds.items():
        try:
            call()
            outcomes[name] = "ok"
        except BaseException as error:  # noqa: BLE001 - failures are what is measured
            outcomes[name] = type(error).__name__
    print("kinds:", ", ".join(f"{name} ({outcome})" for name, outcome in outcomes.items()))
    print(f"{'rounds':>8} {'calls':>8} {'RSS KiB':>9} {'blocks':>8}")
    print(f"{0:>8} {0:>8} {resident_kib():>9} {sys.getallocatedblocks():>8}")
    step = max(1, args.calls // 10)
    for done in range(1, args.calls + 1):
        for call in kinds.values():
            try:
                call()
            except BaseException:  # noqa: BLE001
                pass
        if done % step == 0:
            print(f"{done:>8} {done * len(kinds):>8} {resident_kib():>9} "
                  f"{sys.getallocatedblocks():>8}", flush=True)


if __name__ == "__main__":
    main()
