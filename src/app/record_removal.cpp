/*
 * Decides where ticked records go and removes them. RecordRemoval holds a function that moves one
 * file to the trash and a test of whether a folder's file system has a trash. Confirm asks the
 * user with wording chosen by that test. Remove then either moves each record and its note through
 * the function or hands the references to records::DeleteRecords. Failures come back as paths with
 * reasons, which FailureText joins into one message.
 */
#include "app/record_removal.h"

#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

#include "app/message_box.h"
#include "app/texts.h"

namespace halvaro::app {

namespace {

// The device of the nearest existing folder at or above `path`.
std::optional<dev_t> DeviceOf(std::filesystem::path path) {
    std::error_code ec;
    // Climbs to the first part of the path that exists; an error from exists counts as missing. At
    // the filesystem root parent_path returns the path itself, so the loop ends there with no
    // device.
    while (!path.empty() && !std::filesystem::exists(path, ec)) {
        if (path == path.parent_path()) return std::nullopt;
        path = path.parent_path();
    }
    struct stat info {};
    // A relative path such as "a/b" that runs out to empty gives no device.
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
    return info.st_dev;
}

}  // namespace

MoveToTrash DesktopTrash() {
    return [](const std::filesystem::path& path, std::string* reason) {
        QFile file(QString::fromStdString(path.string()));
        if (file.moveToTrash()) return true;
        if (reason) *reason = file.errorString().toStdString();
        return false;
    };
}

bool TrashAvailableFor(const std::filesystem::path& folder) {
    // The user's trash lives in the data location and takes files of its own
    // file system; other file systems would need a trash of their own, which
    // most removable drives do not have.
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (home.isEmpty()) return false;
    const auto trashDevice = DeviceOf(std::filesystem::path(home.toStdString()));
    const auto folderDevice = DeviceOf(folder);
    // An unknown device on either side means no trash, so the question announces deletion for
    // good.
    return trashDevice && folderDevice && *trashDevice == *folderDevice;
}

QString RemovalQuestion(int count, bool toTrash) {
    return Text(toTrash ? TextKey::TextConfirmDeleteToTrash : TextKey::TextConfirmDeleteForGood)
        .arg(count);
}

std::vector<records::DeletionFailure> MoveRecordsToTrash(
    const std::filesystem::path& kindFolder, std::span<const records::RecordRef> records,
    const MoveToTrash& moveToTrash) {
    std::vector<records::DeletionFailure> failures;
    for (const records::RecordRef& ref : records) {
        const std::filesystem::path record = records::RecordPathOf(kindFolder, ref);
        std::error_code ec;
        // A record no longer there is skipped, neither moved nor reported.
        if (!std::filesystem::exists(record, ec)) continue;  // already gone
        std::string reason;
        if (!moveToTrash(record, &reason)) {
            failures.push_back({record, reason});
            continue;
        }
        // The note follows its record; one left behind is listed.
        const std::filesystem::path note = records::NoteBesideRecord(record);
        if (std::filesystem::exists(note, ec) && !moveToTrash(note, &reason))
            failures.push_back({note, reason});
    }
    return failures;
}

void RecordRemoval::setTrash(MoveToTrash moveToTrash) {
    // Read before the move empties the argument. An empty function means no trash for any folder;
    // a given one means trash for every folder, without asking the file system.
    const bool available = static_cast<bool>(moveToTrash);
    moveToTrash_ = std::move(moveToTrash);
    trashAvailable_ = [available](const std::filesystem::path&) { return available; };
}

bool RecordRemoval::goesToTrash(const std::filesystem::path& kindFolder) const {
    return moveToTrash_ && trashAvailable_(kindFolder);
}

bool RecordRemoval::Confirm(QWidget* parent, int count,
                            const std::filesystem::path& kindFolder) const {
    // A window of its own, so that its caption is the warning's.
    TMessageBoxForm question(parent);
    question.setCancelIsDefault(true);
    // Only OK gives 1; Cancel, Enter and Escape all give 2.
    return question.ShowMessageBox(RemovalQuestion(count, goesToTrash(kindFolder)),
                                   TMessageBoxForm::kWarning, TMessageBoxForm::kOkCancel) == 1;
}

std::vector<records::DeletionFailure> RecordRemoval::Remove(
    const std::filesystem::path& kindFolder, std::span<const records::RecordRef> refs) const {
    // The same test Confirm used, so for an unchanged folder and trash the records go where the
    // question said.
    if (goesToTrash(kindFolder)) return MoveRecordsToTrash(kindFolder, refs, moveToTrash_);
    return records::DeleteRecords(kindFolder, refs);
}

QString RecordRemoval::FailureText(const std::vector<records::DeletionFailure>& failures) {
    QString text = Text(TextKey::TextDeleteFailed);
    // One line per failure after the heading, with just the file name and the reason.
    for (const records::DeletionFailure& f : failures)
        text += QLatin1Char('\n') + QString::fromStdString(f.path.filename().string()) +
                QStringLiteral(": ") + QString::fromStdString(f.message);
    return text;
}

}  // namespace halvaro::app
