// Language tables of arbitrary bytes, read against the keys of the English
// table; every escaped text reads back as it was.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "util/language_file.h"
#include "util/text.h"

using namespace halvaro;

namespace {

std::vector<std::string> keys;
std::vector<std::string_view> keyViews;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::ifstream in(HALVARO_SOURCE_DIR "/resources/lang/en.txt");
    std::string line;
    while (std::getline(in, line))
        if (const auto eq = line.find('='); eq != std::string::npos && line[0] != '#')
            keys.push_back(line.substr(0, eq));
    if (keys.empty()) keys.push_back("TextDataList");
    for (const auto& k : keys) keyViews.push_back(k);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const LanguageFile table = ParseLanguageFile(content, keyViews);
    for (const auto& problem : table.problems) DescribeProblem(problem);
    // Round trip: the bytes as one text of the first key.
    if (IsValidUtf8(content)) {
        const std::string line = keys[0] + "=" + EscapeLanguageText(content) + "\n";
        const LanguageFile one = ParseLanguageFile(line, std::span(keyViews).first(1));
        const auto found = one.texts.find(keys[0]);
        if (found == one.texts.end() || found->second != content) std::abort();
    }
    return 0;
}
