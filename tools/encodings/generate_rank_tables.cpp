// Build-time generator of the tokenizer's rank tables (src/tokenizer/rank_table.h).
//
//   generate_rank_tables OUT_DIR NAME=RANK_FILE ...
//
// For each NAME it reads the rank file ("BASE64 RANK\n" lines, data/encodings/NAME.tiktoken),
// decodes the tokens and writes OUT_DIR/NAME.bin: the token offsets, the hash slots, the ranks
// of the single bytes, the ranks of the byte pairs, the filter and the token bytes, in that order,
// as little-endian words (32-bit, and 64-bit filter words, each slot a 64-bit head, a 32-bit offset
// and a 32-bit rank and length) and raw bytes. It then writes OUT_DIR/rank_tables_data.cpp, which
// embeds each .bin with the assembler's .incbin (a 2 MB table compiles in milliseconds, where an
// array initialiser of the same size takes seconds) and defines the RankTable objects over it.
//
// Any malformed input stops the build: a bad line, a rank given twice, a token given twice, a
// single byte without a token, a token longer than kMaxTokenLength or a rank past kRankBits.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tokenizer/rank_table.h"

namespace {

using velmic::tokenizer::filter_bits;
using velmic::tokenizer::filter_word;
using velmic::tokenizer::kFilterBitsPerToken;
using velmic::tokenizer::kMaxTokenLength;
using velmic::tokenizer::kRankBits;
using velmic::tokenizer::RankSlot;
using velmic::tokenizer::token_hash;
using velmic::tokenizer::token_head;

constexpr std::uint32_t kNoByteRank = 0xFFFFFFFFu;

[[noreturn]] void fail(const std::string& message) {
  throw std::runtime_error(message);
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Standard base64 with padding.
std::string decode_base64(const std::string& text) {
  if (text.size() % 4 != 0) fail("base64 length not a multiple of 4: " + text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
      } else {
        v[k] = base64_value(c);
        if (v[k] < 0 || pad) fail("bad base64: " + text);
      }
    }
    const std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<char>(n >> 16));
    if (pad < 2) out.push_back(static_cast<char>((n >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(n & 0xFF));
  }
  return out;
}

struct Table {
  std::vector<std::uint32_t> offsets;
  std::vector<RankSlot> slots;
  std::vector<std::uint32_t> byte_ranks;
  std::vector<std::uint32_t> pair_ranks;
  std::vector<std::uint64_t> filter;
  std::string bytes;
};

Table build_table(const std::string& rank_file) {
  std::ifstream in(rank_file, std::ios::binary);
  if (!in) fail("cannot read " + rank_file);
  std::vector<std::string> tokens;  // by rank
  std::vector<bool> present;
  std::string line;
  while (std::getline(in, line)) {
    const auto space = line.find(' ');
    if (space == std::string::npos) fail(rank_file + ": bad line: " + line);
    const std::string token = decode_base64(line.substr(0, space));
    const unsigned long rank = std::stoul(line.substr(space + 1));
    if (rank >= (1u << kRankBits)) fail(rank_file + ": rank too large: " + line);
    if (token.empty() || token.size() > kMaxTokenLength)
      fail(rank_file + ": bad token length: " + line);
    if (rank >= tokens.size()) {
      tokens.resize(rank + 1);
      present.resize(rank + 1);
    }
    if (present[rank]) fail(rank_file + ": rank given twice: " + line);
    tokens[rank] = token;
    present[rank] = true;
  }

  Table table;
  const auto rank_count = static_cast<std::uint32_t>(tokens.size());
  table.offsets.push_back(0);
  for (const auto& token : tokens) {
    table.bytes += token;
    table.offsets.push_back(static_cast<std::uint32_t>(table.bytes.size()));
  }

  std::uint32_t slot_count = 1;
  while (slot_count < 2 * rank_count) slot_count *= 2;
  table.slots.assign(slot_count, RankSlot{0, 0, 0});
  table.byte_ranks.assign(256, kNoByteRank);
  table.pair_ranks.assign(65536, velmic::tokenizer::kNoRank);
  std::uint32_t filter_words = 1;
  while (filter_words * 64 < kFilterBitsPerToken * rank_count) filter_words *= 2;
  table.filter.assign(filter_words, 0);
  for (std::uint32_t rank = 0; rank < rank_count; ++rank) {
    if (!present[rank]) continue;
    const auto* data = reinterpret_cast<const unsigned char*>(tokens[rank].data());
    const std::size_t length = tokens[rank].size();
    if (length == 1) table.byte_ranks[data[0]] = rank;
    if (length == 2) table.pair_ranks[data[0] | (data[1] << 8)] = rank;
    const std::uint64_t head = token_head(data, length);
    const std::uint64_t hash = token_hash(head, data, length);
    table.filter[filter_word(hash, filter_words - 1)] |= filter_bits(hash);
    std::uint32_t i = static_cast<std::uint32_t>(hash) & (slot_count - 1);
    while (table.slots[i].rank_and_length != 0) {
      const std::uint32_t other = table.slots[i].rank_and_length >> 8;
      if (tokens[other] == tokens[rank])
        fail(rank_file + ": token given twice, rank " + std::to_string(rank));
      i = (i + 1) & (slot_count - 1);
    }
    table.slots[i] = {head, table.offsets[rank], (rank << 8) | static_cast<std::uint32_t>(length)};
  }
  for (int b = 0; b < 256; ++b) {
    if (table.byte_ranks[b] == kNoByteRank)
      fail(rank_file + ": no token for byte " + std::to_string(b));
  }
  return table;
}

void write_word(std::ofstream& out, std::uint64_t word, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(word >> (8 * i)));
}

void write_words(std::ofstream& out, const std::vector<std::uint32_t>& words) {
  for (const std::uint32_t w : words) write_word(out, w, 4);
}

void write_slots(std::ofstream& out, const std::vector<RankSlot>& slots) {
  for (const RankSlot& slot : slots) {
    write_word(out, slot.head, 8);
    write_word(out, slot.offset, 4);
    write_word(out, slot.rank_and_length, 4);
  }
}

std::string quoted_for_assembler(const std::string& path) {
  std::string out = "\\\"";
  for (const char c : path) {
    if (c == '"' || c == '\\') out += "\\\\\\";
    out += c;
  }
  return out + "\\\"";
}

// "o200k_base" -> "O200kBase"
std::string camel_case(const std::string& name) {
  std::string out;
  bool upper = true;
  for (const char c : name) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc < 3) fail("usage: generate_rank_tables OUT_DIR NAME=RANK_FILE ...");
  const std::string out_dir = argv[1];
  std::ostringstream assembly;
  std::ostringstream definitions;
  std::ostringstream declarations;
  for (int a = 2; a < argc; ++a) {
    const std::string arg = argv[a];
    const auto eq = arg.find('=');
    if (eq == std::string::npos) fail("expected NAME=RANK_FILE: " + arg);
    const std::string name = arg.substr(0, eq);
    const Table table = build_table(arg.substr(eq + 1));

    const std::string bin_path = out_dir + "/" + name + ".bin";
    std::ofstream bin(bin_path, std::ios::binary | std::ios::trunc);
    write_words(bin, table.offsets);
    write_slots(bin, table.slots);
    write_words(bin, table.byte_ranks);
    write_words(bin, table.pair_ranks);
    for (const std::uint64_t word : table.filter) write_word(bin, word, 8);
    bin.write(table.bytes.data(), static_cast<std::streamsize>(table.bytes.size()));
    if (!bin.flush()) fail("cannot write " + bin_path);

    const std::size_t sizes[6] = {table.offsets.size() * 4,
                                  table.slots.size() * sizeof(RankSlot),
                                  256 * 4,
                                  65536 * 4,
                                  table.filter.size() * 8,
                                  table.bytes.size()};
    const char* parts[6] = {"offsets", "slots", "byte_ranks", "pair_ranks", "filter", "bytes"};
    std::size_t skip = 0;
    for (int p = 0; p < 6; ++p) {
      const std::string symbol = "velmic_rank_table_" + name + "_" + parts[p];
      assembly << "    \".balign 64\\n\"\n"
               << "    \".globl " << symbol << "\\n\"\n"
               << "    \".hidden " << symbol << "\\n\"\n"
               << "    \".type " << symbol << ", @object\\n\"\n"
               << "    \".size " << symbol << ", " << sizes[p] << "\\n\"\n"
               << "    \"" << symbol << ":\\n\"\n"
               << "    \".incbin " << quoted_for_assembler(bin_path) << ", " << skip << ", "
               << sizes[p] << "\\n\"\n";
      skip += sizes[p];
      const char* type = p == 1   ? "velmic::tokenizer::RankSlot "
                         : p == 4 ? "std::uint64_t "
                         : p == 5 ? "unsigned char "
                                  : "std::uint32_t ";
      declarations << "extern \"C\" const " << type << symbol << "[];\n";
    }
    const std::string prefix = "velmic_rank_table_" + name + "_";
    definitions << "constinit const RankTable k" << camel_case(name) << "Ranks{"
                << table.offsets.size() - 1 << "u, " << table.slots.size() - 1 << "u, "
                << table.filter.size() - 1 << "u, " << prefix << "offsets, " << prefix << "slots, "
                << prefix << "bytes, " << prefix << "byte_ranks, " << prefix << "pair_ranks, "
                << prefix << "filter};\n";
  }

  const std::string cpp_path = out_dir + "/rank_tables_data.cpp";
  std::ofstream cpp(cpp_path, std::ios::trunc);
  cpp << "// Generated by tools/encodings/generate_rank_tables.cpp from "
         "data/encodings/*.tiktoken.\n"
         "// Do not edit.\n"
         "#include <cstdint>\n\n#include \"tokenizer/rank_table.h\"\n\n"
         "asm(\n    \".pushsection .rodata.velmic_rank_tables, \\\"a\\\"\\n\"\n"
      << assembly.str() << "    \".popsection\\n\");\n\n"
      << declarations.str() << "\nnamespace velmic::tokenizer {\n\n"
      << definitions.str() << "\n}  // namespace velmic::tokenizer\n";
  if (!cpp.flush()) fail("cannot write " + cpp_path);
  return 0;
} catch (const std::exception& e) {
  std::cerr << "generate_rank_tables: " << e.what() << "\n";
  return 1;
}
