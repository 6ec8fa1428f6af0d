#include "app/instance_lock.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>

#include <unistd.h>

namespace halvaro::app {

std::filesystem::path InstanceLock::LockFilePath(const std::filesystem::path& applicationFolder) {
    return applicationFolder / "Halvaro.lock";
}

std::filesystem::path InstanceLock::BridgeLockFilePath() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return std::filesystem::path(runtime.toStdString()) / "Halvaro-bridge.lock";
    // The temporary folder is shared by all users: the name carries the user.
    return std::filesystem::path(QDir::tempPath().toStdString()) /
           ("Halvaro-bridge-" + std::to_string(getuid()) + ".lock");
}

InstanceLock::Outcome InstanceLock::Acquire(const std::filesystem::path& applicationFolder) {
    return AcquireFile(LockFilePath(applicationFolder));
}

InstanceLock::Outcome InstanceLock::AcquireFile(const std::filesystem::path& lockFile) {
    lock_ = std::make_unique<QLockFile>(QString::fromStdString(lockFile.string()));
    // The program runs for hours: a lock is stale only when its process is
    // gone, never because of its age.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        errorCode_ = 0;
        return Outcome::Acquired;
    }
    errorCode_ = static_cast<int>(lock_->error());
    if (lock_->error() == QLockFile::LockFailedError) return Outcome::AlreadyRunning;
    return Outcome::Failed;
}

}  // namespace halvaro::app
