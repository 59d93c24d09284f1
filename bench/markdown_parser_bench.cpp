// Markdown parser throughput and scaling.
//
// Throughput: to_mdast, and the whole structure walk (MdParser::parse: the tree, words, sentences
// and the merged lists), over every document of tests/data/markdown/real-documents.jsonl, the
// median of rounds over about two seconds, printed as MB/s (target of the walk: 150 MB/s).
// Scaling: pathological inputs at two sizes ten times apart, printed as seconds per MB at each
// size and their ratio; a ratio near 1 means linear time.
// Nesting: lists, block quotes and alternating block quotes and list items nested 700, 2,800 and
// 4,000 levels deep, one level more on each line (the text grows with the square of the depth),
// printed as seconds per MB side by side; equal figures mean a cost per byte that does not
// depend on the depth.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "markdown/mdast.h"
#include "markdown_fixtures.h"
#include "md_parser/md_parser.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Seconds per MB of one parse of text (best of a few runs).
double seconds_per_mb(const std::string& text) {
  double best = 1e300;
  for (int run = 0; run < 3; ++run) {
    auto start = Clock::now();
    velmic::markdown::Document doc = velmic::markdown::to_mdast(text);
    double s = seconds_since(start);
    if (doc.nodes.size() > text.size() + 1) std::printf("?");
    best = std::min(best, s);
  }
  return best / (static_cast<double>(text.size()) / 1e6);
}

// A document nested `levels` deep, one level more on each line: line i continues the i
// containers above it and opens one more.
std::string nested(std::size_t levels, const char* open_even, const char* open_odd,
                   const char* continue_even, const char* continue_odd) {
  std::string text;
  std::string prefix;
  for (std::size_t i = 0; i < levels; ++i) {
    text += prefix;
    text += i % 2 == 0 ? open_even : open_odd;
    text += "a\n";
    prefix += i % 2 == 0 ? continue_even : continue_odd;
  }
  return text;
}

// MB/s of fn over the documents: the median of rounds over all of them, repeated for about two
// seconds after one round of warming up. (A single figure over the whole second varied by 30%
// from run to run on the development machine; the median of rounds varies by about 2%.)
template <class Fn>
double throughput(const std::vector<velmic::bench::FixtureDocument>& documents, Fn fn) {
  std::size_t bytes = 0;
  for (const auto& d : documents) bytes += d.text.size();
  for (const auto& d : documents) fn(d.text);
  std::vector<double> speeds;
  const auto start = Clock::now();
  while (seconds_since(start) < 2.0) {
    const auto round_start = Clock::now();
    for (const auto& d : documents) fn(d.text);
    speeds.push_back(static_cast<double>(bytes) / 1e6 / seconds_since(round_start));
  }
  std::sort(speeds.begin(), speeds.end());
  return speeds[speeds.size() / 2];
}

struct Case {
  const char* name;
  std::function<std::string(std::size_t)> make;  // a text of about n units
};

}  // namespace

int main() {
  const auto documents = velmic::bench::read_markdown_fixtures(std::string(VELMIC_TEST_DATA) +
                                                               "/markdown/real-documents.jsonl");
  std::size_t bytes = 0;
  for (const auto& d : documents) bytes += d.text.size();
  std::size_t nodes = 0;
  const double tree_speed = throughput(documents, [&](const std::string& text) {
    nodes += velmic::markdown::to_mdast(text).nodes.size();
  });
  std::printf("real documents: %zu documents, %.2f MB: to_mdast %.1f MB/s\n", documents.size(),
              bytes / 1e6, tree_speed);
  std::size_t ranges = 0;
  const double walk_speed = throughput(documents, [&](const std::string& text) {
    ranges += velmic::md_parser::MdParser::parse(text).ranges_by_type[0].size();
  });
  std::printf("real documents: parse and walk (MdParser::parse) %.1f MB/s\n", walk_speed);
  if (nodes + ranges == 0) std::printf("?");

  const std::vector<Case> cases = {
      {"nested strong emphasis",
       [](std::size_t n) { return repeat("**", n) + "a" + repeat("**", n); }},
      {"unmatched emphasis openers", [](std::size_t n) { return repeat("*a _b ", n); }},
      {"unmatched emphasis closers", [](std::size_t n) { return repeat("a* b_ ", n); }},
      {"link openers with emphasis closers", [](std::size_t n) { return repeat("[a* ", n); }},
      {"unmatched openers brackets", [](std::size_t n) { return repeat("[", n); }},
      {"unmatched closing brackets", [](std::size_t n) { return repeat("]", n); }},
      {"\"[ (](\" repeated", [](std::size_t n) { return repeat("[ (](", n); }},
      {"\"![[]()\" repeated", [](std::size_t n) { return repeat("![[]()", n); }},
      {"nested brackets", [](std::size_t n) { return repeat("[", n) + "a" + repeat("]", n); }},
      {"backtick runs",
       [](std::size_t n) {
         std::string s;
         for (std::size_t i = 1; s.size() < n * 4; ++i) s += std::string(i % 64 + 1, '`') + "a";
         return s;
       }},
      {"unclosed \"<!--\"", [](std::size_t n) { return repeat("a <!-- b\n", n); }},
      {"many reference definitions",
       [](std::size_t n) {
         std::string s;
         for (std::size_t i = 0; i < n / 4; ++i) s += "[ref" + std::to_string(i) + "]: /u\n";
         for (std::size_t i = 0; i < n / 4; ++i) s += "[ref" + std::to_string(i) + "] ";
         return s;
       }},
      {"U+0000", [](std::size_t n) { return repeat(std::string("a\0*\0[\0\n", 7), n); }},
      {"nested block quotes", [](std::size_t n) { return repeat(">", n) + " a\nb\n"; }},
      {"nested list items", [](std::size_t n) { return repeat("- ", n) + "a\nb\n"; }},
      {"nested ordered items and blank lines",
       [](std::size_t n) { return repeat("1. ", n / 4) + "a\n" + repeat("\n", n); }},
      {"nested emphasis", [](std::size_t n) { return repeat("*", n) + "a" + repeat("*", n); }},
      {"nested emphasis and brackets",
       [](std::size_t n) { return repeat("*[", n) + "a" + repeat("]*", n); }},
      {"underlines in an open definition title",
       [](std::size_t n) { return "[a]: /u \"\n" + repeat("===\n", n); }},
  };
  const std::size_t small = 10000;
  std::printf("%-40s %12s %12s %7s\n", "pathological input", "s/MB @10^4", "s/MB @10^5", "ratio");
  for (const Case& c : cases) {
    double a = seconds_per_mb(c.make(small));
    double b = seconds_per_mb(c.make(small * 10));
    std::printf("%-40s %12.4f %12.4f %7.2f\n", c.name, a, b, b / a);
  }
  std::printf("%-40s %12s %12s %12s\n", "nesting, s/MB", "700 levels", "2800 levels",
              "4000 levels");
  struct Nesting {
    const char* name;
    const char *open_even, *open_odd, *continue_even, *continue_odd;
  };
  for (const Nesting& n : {Nesting{"nested list items", "* ", "* ", "  ", "  "},
                           Nesting{"nested block quotes", "> ", "> ", ">", ">"},
                           Nesting{"block quotes and items alternating", "> ", "- ", "> ", "  "}}) {
    std::printf("%-40s", n.name);
    for (std::size_t levels : {700, 2800, 4000}) {
      std::printf(" %12.4f", seconds_per_mb(nested(levels, n.open_even, n.open_odd,
                                                   n.continue_even, n.continue_odd)));
    }
    std::printf("\n");
  }
  // 100,000 levels in a single line each, one parse each.
  for (const Case& c : {cases[13], cases[14], cases[16]}) {
    std::string text = c.make(100000);
    auto t = Clock::now();
    std::size_t count = velmic::markdown::to_mdast(text).nodes.size();
    std::printf("%s, 100000 levels: %.3f s, %zu nodes\n", c.name, seconds_since(t), count);
  }
  return 0;
}
