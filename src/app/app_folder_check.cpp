#include "app/app_folder_check.h"

#include <system_error>

#include "app/texts.h"
#include "util/files.h"

namespace halvaro::app {

std::optional<std::string> ApplicationFolderProblem(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return ec.message();
    if (!std::filesystem::is_directory(folder, ec))
        return std::make_error_code(std::errc::not_a_directory).message();
    // A real write: permissions alone do not tell (a read-only mount, a full
    // disk, a folder of another user).
    const std::filesystem::path probe = folder / ".halvaro-write-test";
    if (auto written = WriteFileAtomically(probe, std::string_view("ok")); !written)
        return written.error().message;
    std::filesystem::remove(probe, ec);
    return std::nullopt;
}

QString ApplicationFolderMessage(const std::filesystem::path& folder, const std::string& reason) {
    return Text(TextKey::TextAppFolderUnusable)
        .arg(QString::fromStdString(folder.string()), QString::fromStdString(reason));
}

}  // namespace halvaro::app
