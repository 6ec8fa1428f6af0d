// Only one copy of the program runs per application folder. The first copy
// holds a lock file there for its whole run; a lock left behind by a copy
// that crashed (its process is gone) is taken over.
//
// Copies started with different documents folders pass that check, but they
// must not share the monitor: the copy that drives the real bridge also
// holds a per-user lock in the user's runtime folder (BridgeLockFilePath).
#pragma once

#include <QLockFile>

#include <filesystem>
#include <memory>

namespace halvaro::app {

class InstanceLock {
public:
    enum class Outcome { Acquired, AlreadyRunning, Failed };

    // Tries once; Failed when the lock file cannot be created at all.
    Outcome Acquire(const std::filesystem::path& applicationFolder);
    // The same for any lock file.
    Outcome AcquireFile(const std::filesystem::path& lockFile);
    // The reason of the last failure, as a number for the message.
    int errorCode() const { return errorCode_; }
    bool held() const { return lock_ && lock_->isLocked(); }

    static std::filesystem::path LockFilePath(const std::filesystem::path& applicationFolder);
    // The user's runtime folder (the temporary folder when there is none)
    // and "Halvaro-bridge.lock" in it.
    static std::filesystem::path BridgeLockFilePath();

private:
    std::unique_ptr<QLockFile> lock_;
    int errorCode_ = 0;
};

}  // namespace halvaro::app
