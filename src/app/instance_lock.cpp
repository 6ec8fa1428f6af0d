#include "app/instance_lock.h"

#include <QString>

namespace halvaro::app {

std::filesystem::path InstanceLock::LockFilePath(const std::filesystem::path& applicationFolder) {
    return applicationFolder / "Halvaro.lock";
}

InstanceLock::Outcome InstanceLock::Acquire(const std::filesystem::path& applicationFolder) {
    lock_ = std::make_unique<QLockFile>(
        QString::fromStdString(LockFilePath(applicationFolder).string()));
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
