// A small INI file model that keeps sections and keys in the order they
// were read or added, so that files we write list their keys in a fixed
// order. Keys and sections compare without regard to ASCII case, as the
// configuration files have always been read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.h"

namespace halvaro::config {

class IniFile {
public:
    static IniFile Parse(std::string_view text);
    static Result<IniFile> Load(const std::filesystem::path& path);

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    void setValue(std::string_view section, std::string_view key, std::string_view value);

    std::string text() const;  // "[SECTION]\r\nKEY=value\r\n..."
    Status save(const std::filesystem::path& path) const;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    Section* find(std::string_view section);
    const Section* find(std::string_view section) const;
    std::vector<Section> sections_;
};

}  // namespace halvaro::config
