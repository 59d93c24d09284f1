// token-dump MODEL: reads NUL-separated UTF-8 documents on standard input and prints, per
// document, one line with the byte length of each token of the model's ordinary encoding,
// space-separated. Fails on an unknown model or on input that is not UTF-8.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "tokenizer/model_table.h"
#include "unicode/unicode.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: token-dump MODEL < documents\n";
    return 2;
  }
  const velmic::tokenizer::CoreBPE* bpe;
  try {
    bpe = &velmic::tokenizer::get_bpe_from_model(argv[1]);
  } catch (const velmic::tokenizer::UnknownModel& e) {
    std::cerr << "token-dump: " << e.what() << "\n";
    return 2;
  }
  std::ios::sync_with_stdio(false);
  const std::string input((std::istreambuf_iterator<char>(std::cin)),
                          std::istreambuf_iterator<char>());
  std::string out;
  std::size_t start = 0;
  for (std::size_t document_index = 0;; ++document_index) {
    std::size_t end = input.find('\0', start);
    if (end == std::string::npos) end = input.size();
    const std::string_view document(input.data() + start, end - start);
    if (!velmic::unicode::is_utf8(document)) {
      std::cerr << "token-dump: document " << document_index << " is not valid UTF-8\n";
      return 1;
    }
    bool first = true;
    for (const auto token : bpe->encode_ordinary(document)) {
      if (!first) out += ' ';
      first = false;
      out += std::to_string(bpe->token_bytes(token).size());
    }
    out += '\n';
    if (end >= input.size()) break;
    start = end + 1;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
