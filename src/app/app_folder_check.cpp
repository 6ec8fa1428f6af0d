/*
 * Checks an application folder by creating it and writing and removing a probe file.
 * TakeApplicationFolder loops: on a problem, or on a lock that cannot be made, it lets the user
 * pick another folder, which replaces `paths`. It then retries until the lock is taken, another
 * copy is found running, or the user cancels.
 */
#include "app/app_folder_check.h"

#include <QFileDialog>
#include <QStandardPaths>

#include <system_error>

#include "app/instance_lock.h"
#include "app/message_box.h"
#include "app/texts.h"
#include "util/files.h"

namespace halvaro::app {

std::optional<std::string> ApplicationFolderProblem(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Failure to create the folder returns the system's message.
    if (ec) return ec.message();
    // Catches a path that exists but is not a folder.
    if (!std::filesystem::is_directory(folder, ec))
        return std::make_error_code(std::errc::not_a_directory).message();
    // A real write: permissions alone do not tell (a read-only mount, a full
    // disk, a folder of another user).
    const std::filesystem::path probe = folder / ".halvaro-write-test";
    if (auto written = WriteFileAtomically(probe, std::string_view("ok")); !written)
        return written.error().message;
    // A probe that cannot be removed does not count as a problem. The error code is not read.
    std::filesystem::remove(probe, ec);
    return std::nullopt;
}

QString ApplicationFolderMessage(const std::filesystem::path& folder, const std::string& reason) {
    return Text(TextKey::TextAppFolderUnusable)
        .arg(QString::fromStdString(folder.string()), QString::fromStdString(reason));
}

namespace {

// Offers another folder when `reason` keeps this one from being used.
bool ChooseOtherFolder(config::AppPaths& paths, const std::string& reason,
                       const FolderChooser& chooseFolder) {
    TMessageBoxForm box;
    // Only a result of 1 (OK) goes on. Cancel or closing the box ends the offer.
    if (box.ShowMessageBox(ApplicationFolderMessage(paths.applicationFolder, reason),
                           TMessageBoxForm::kWarning, TMessageBoxForm::kOkCancel) != 1)
        return false;
    const QString chosen =
        chooseFolder ? chooseFolder()
                     : QFileDialog::getExistingDirectory(
                           nullptr, Text(TextKey::TextChooseAppFolder),
                           QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (chosen.isEmpty()) return false;
    // For this run only: the usual folder cannot record the choice.
    paths = config::AppPaths{std::filesystem::path(chosen.toStdString()) / ""};
    // A folder that cannot be prepared is only logged. The next pass of the caller's loop checks
    // it again and reports it.
    if (auto made = config::EnsureApplicationFolder(paths); !made)
        qWarning("%s", made.error().message.c_str());
    return true;
}

}  // namespace

bool TakeApplicationFolder(config::AppPaths& paths, InstanceLock& lock,
                           const FolderChooser& chooseFolder) {
    for (;;) {
        if (const auto problem = ApplicationFolderProblem(paths.applicationFolder)) {
            if (!ChooseOtherFolder(paths, *problem, chooseFolder)) return false;
            continue;
        }
        switch (lock.Acquire(paths.applicationFolder)) {
            case InstanceLock::Outcome::Acquired:
                return true;
            case InstanceLock::Outcome::AlreadyRunning:
                ShowMessage(nullptr, Text(TextKey::TextAlreadyRunning), TMessageBoxForm::kWarning);
                return false;
            case InstanceLock::Outcome::Failed:
                // A lock that fails falls through to offer another folder, giving the lock's error
                // code as the reason.
                break;
        }
        const std::string reason =
            Text(TextKey::TextRunningError).toStdString() + std::to_string(lock.errorCode());
        if (!ChooseOtherFolder(paths, reason, chooseFolder)) return false;
    }
}

}  // namespace halvaro::app
