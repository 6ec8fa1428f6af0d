/*
 * Parses INI text into sections of key/value pairs kept in order, and writes them back as CRLF
 * text. Parse, setValue and value all find sections through find, which ignores ASCII case. So a
 * section or key that appears twice merges into the first one, and the later value wins. save
 * writes text() to disk through the atomic file writer.
 */
#include "config/ini_file.h"

#include "util/files.h"
#include "util/text.h"

namespace halvaro::config {

IniFile IniFile::Parse(std::string_view text) {
    IniFile ini;
    Section* current = nullptr;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = Trim(text.substr(0, lf));
        // A last line with no '\n' is taken whole (substr with npos), and the text then becomes
        // empty, which ends the loop.
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string_view name = Trim(line.substr(1, line.size() - 2));
            current = ini.find(name);
            if (current == nullptr) {
                ini.sections_.push_back({std::string(name), {}});
                current = &ini.sections_.back();
            }
            continue;
        }
        const std::size_t eq = line.find('=');
        // Key lines before any section header and lines without '=' are dropped. Only the first
        // '=' splits, so "A=b=c" gives key A the value "b=c".
        if (current == nullptr || eq == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string_view value = Trim(line.substr(eq + 1));
        ini.setValue(current->name, key, value);
    }
    return ini;
}

Result<IniFile> IniFile::Load(const std::filesystem::path& path) {
    auto text = ReadTextFile(path);
    if (!text) return text.error();
    return Parse(*text);
}

IniFile::Section* IniFile::find(std::string_view section) {
    for (auto& s : sections_)
        if (EqualsIgnoringAsciiCase(s.name, section)) return &s;
    return nullptr;
}

const IniFile::Section* IniFile::find(std::string_view section) const {
    // The const overload reuses the one search, which changes nothing, and hands back the result
    // as const.
    return const_cast<IniFile*>(this)->find(section);
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    const Section* s = find(section);
    if (s == nullptr) return std::nullopt;
    for (const auto& [k, v] : s->entries)
        if (EqualsIgnoringAsciiCase(k, key)) return v;
    return std::nullopt;
}

void IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    Section* s = find(section);
    if (s == nullptr) {
        sections_.push_back({std::string(section), {}});
        s = &sections_.back();
    }
    for (auto& [k, v] : s->entries) {
        if (EqualsIgnoringAsciiCase(k, key)) {
            v = std::string(value);
            return;
        }
    }
    // A new key goes at the end, so keys keep the order in which they were first set.
    s->entries.emplace_back(std::string(key), std::string(value));
}

std::string IniFile::text() const {
    std::string out;
    for (const auto& s : sections_) {
        // Sections are separated by one blank line, with none before the first section or after
        // the last.
        if (!out.empty()) out += "\r\n";
        out += "[" + s.name + "]\r\n";
        for (const auto& [k, v] : s.entries) out += k + "=" + v + "\r\n";
    }
    return out;
}

Status IniFile::save(const std::filesystem::path& path) const {
    return WriteFileAtomically(path, text());
}

}  // namespace halvaro::config
