// Removing the records the user ticked. Where the desktop keeps a trash for
// the data folder the record files and their notes are moved there, so that a
// mistake can be undone outside the program; where it keeps none they are
// deleted for good, and the question before says which of the two happens.
#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "records/record_tree.h"

class QWidget;

namespace halvaro::app {

// Moves one file to the trash; false with a reason when it cannot.
using MoveToTrash = std::function<bool(const std::filesystem::path&, std::string* reason)>;
// The desktop's own: QFile::moveToTrash.
MoveToTrash DesktopTrash();

// True when files of `folder` can go to a trash: on this desktop the user's
// trash takes files of the file system that holds the user's data folder.
bool TrashAvailableFor(const std::filesystem::path& folder);

// The question before removing `count` records.
QString RemovalQuestion(int count, bool toTrash);

// Moves each record and its note (when there is one) to the trash. A record
// that cannot be moved stays where it is and is reported, so that nothing
// announced as restorable is deleted for good. The empty day and month
// folders left behind go with the next rebuild of the trees.
std::vector<records::DeletionFailure> MoveRecordsToTrash(
    const std::filesystem::path& kindFolder, std::span<const records::RecordRef> records,
    const MoveToTrash& moveToTrash);

// The delete button's removal for one kind folder: the question, then the
// trash or, where there is none, deletion for good.
class RecordRemoval {
public:
    // Where removed records go: the trash given, or none (deleted for good).
    // The desktop's trash unless set.
    void setTrash(MoveToTrash moveToTrash);
    bool goesToTrash(const std::filesystem::path& kindFolder) const;

    // The question: how many records, where they go, the warning's caption
    // and icon, Cancel for Enter. True when the user answered OK.
    bool Confirm(QWidget* parent, int count, const std::filesystem::path& kindFolder) const;
    // Removes the records with their notes; returns what could not be.
    std::vector<records::DeletionFailure> Remove(const std::filesystem::path& kindFolder,
                                                 std::span<const records::RecordRef> refs) const;
    // The message for what could not be removed.
    static QString FailureText(const std::vector<records::DeletionFailure>& failures);

private:
    MoveToTrash moveToTrash_ = DesktopTrash();
    std::function<bool(const std::filesystem::path&)> trashAvailable_ = TrashAvailableFor;
};

}  // namespace halvaro::app
