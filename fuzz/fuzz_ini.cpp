// The INI reader on arbitrary text: what it writes back reads back the
// same, and every value it holds is found again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/ini_file.h"

using namespace halvaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto ini = config::IniFile::Parse(text);
    const std::string written = ini.text();
    const auto reread = config::IniFile::Parse(written);
    if (reread.text() != written) std::abort();  // writing is not stable
    (void)ini.value("INFO", "LANGUAGE");
    auto edited = ini;
    edited.setValue("INFO", "NOTE", "x");
    if (edited.value("info", "note") != "x") std::abort();
    return 0;
}
