/*
 * Wraps POSIX file calls: reading whole files or their tails through descriptors that are checked
 * to be regular files within a size limit, and replacing files through a temporary file and a
 * rename. ReadWholeFile and ReadFileTail take the descriptor from OpenForReading into a
 * FileDescriptor, so it is closed on every return. Failures come back as Error values holding the
 * path and the errno text. The temporary-file cleanup recognises the same name pattern that
 * WriteFileAtomically creates.
 */
#include "util/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace halvaro {

namespace fs = std::filesystem;

std::string DescribeErrno(int err) {
    return std::strerror(err);
}

namespace {

// Closes the descriptor when the scope ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

Error OpenError(const fs::path& path, int err) {
    // ENOENT becomes FileMissing, so callers such as ReadUsers can treat an absent file as empty
    // rather than as a failure.
    if (err == ENOENT) return MakeError(ErrorCode::FileMissing, "File not found: " + path.string());
    return MakeError(ErrorCode::FileUnreadable,
                     "Cannot open " + path.string() + ": " + DescribeErrno(err));
}

bool ReadFully(int fd, std::uint8_t* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 means the file ended before `size` bytes arrived, for example when it
        // shrank after fstat; that counts as failure, as does any other error.
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

bool WriteFully(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

Result<OpenedFile> OpenForReading(int dirFd, const fs::path& path, const ReadLimits& limits) {
    // O_NONBLOCK: opening a named pipe must not wait for a writer. It has
    // no effect on reading a regular file, the only kind let through.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (limits.followLinks ? 0 : O_NOFOLLOW);
    FileDescriptor fd(::openat(dirFd, path.c_str(), flags));
    if (fd.get() < 0) {
        const int err = errno;
        // With O_NOFOLLOW, ELOOP is taken to mean that the last path component is a symbolic link,
        // so the message says that instead of giving the errno text.
        if (err == ELOOP && !limits.followLinks)
            return MakeError(ErrorCode::FileUnreadable,
                             "Not a regular file (a symbolic link): " + path.string());
        return OpenError(path, err);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return MakeError(ErrorCode::FileUnreadable,
                         "Cannot open " + path.string() + ": " + DescribeErrno(errno));
    // Only regular files go further; a folder or a named pipe is refused with its kind named.
    if (!S_ISREG(st.st_mode))
        return MakeError(ErrorCode::FileUnreadable,
                         std::string(S_ISDIR(st.st_mode)    ? "Not a regular file (a folder): "
                                     : S_ISFIFO(st.st_mode) ? "Not a regular file (a named pipe): "
                                                            : "Not a regular file: ") +
                             path.string());
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // A file larger than limits.maxBytes is refused before any byte is read, so the caller never
    // allocates its size.
    if (size > limits.maxBytes)
        return MakeError(ErrorCode::BadLayout,
                         path.string() + " is too large: " + std::to_string(size) +
                             " bytes, at most " + std::to_string(limits.maxBytes) + " expected");
    // release hands the descriptor to the caller inside OpenedFile; without it, the local
    // FileDescriptor would close it on return.
    return OpenedFile{fd.release(), size};
}

Result<Bytes> ReadWholeFile(const fs::path& path, const ReadLimits& limits) {
    auto opened = OpenForReading(AT_FDCWD, path, limits);
    if (!opened) return opened.error();
    FileDescriptor fd(opened->fd);
    if (opened->size > std::numeric_limits<std::size_t>::max() / 2)
        return MakeError(ErrorCode::BadLayout, path.string() + " is too large to be read");
    Bytes bytes(static_cast<std::size_t>(opened->size));
    // Reads exactly the size fstat reported, starting at offset 0; bytes added after the open are
    // not read.
    if (!ReadFully(fd.get(), bytes.data(), bytes.size(), 0))
        return MakeError(ErrorCode::FileUnreadable, "Cannot read " + path.string());
    return bytes;
}

Result<std::string> ReadTextFile(const fs::path& path, const ReadLimits& limits) {
    auto bytes = ReadWholeFile(path, limits);
    if (!bytes) return bytes.error();
    return std::string(bytes->begin(), bytes->end());
}

bool ReadFileBytesAt(int fd, MutableByteSpan buffer, std::uint64_t offset) {
    return ReadFully(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
}

Result<std::uint64_t> ReadFileTail(const fs::path& path, MutableByteSpan buffer,
                                   const ReadLimits& limits) {
    auto opened = OpenForReading(AT_FDCWD, path, limits);
    if (!opened) return opened.error();
    FileDescriptor fd(opened->fd);
    const std::uint64_t size = opened->size;
    if (size < buffer.size())
        return MakeError(ErrorCode::TooShort, path.string() + " is shorter than " +
                                                  std::to_string(buffer.size()) + " bytes");
    // The tail starts at the file size minus the buffer length: a 1000-byte file and a 16-byte
    // buffer read bytes 984 to 999.
    if (!ReadFully(fd.get(), buffer.data(), buffer.size(),
                   static_cast<off_t>(size - buffer.size())))
        return MakeError(ErrorCode::FileUnreadable, "Cannot read " + path.string());
    return size;
}

Status WriteFileAtomically(const fs::path& path, ByteSpan bytes) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // The temporary file sits beside the target, so the rename below stays within one file system;
    // for users.dat, mkstemp names it .users.dat. followed by six characters.
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    FileDescriptor fd(::mkstemp(pattern.data()));
    if (fd.get() < 0)
        return MakeError(ErrorCode::FileUnwritable,
                         "Cannot write in " + folder.string() + ": " + DescribeErrno(errno));
    const fs::path temp(pattern);
    const auto fail = [&](const std::string& what) {
        // errno is saved before unlink, which may change it, so the message reports the failure
        // that happened.
        const int err = errno;
        ::unlink(temp.c_str());
        return MakeError(ErrorCode::FileUnwritable,
                         what + " " + path.string() + ": " + DescribeErrno(err));
    };
    // Keep the permissions of the file we replace; a new file gets the usual
    // mode (mkstemp creates 0600).
    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    ::fchmod(fd.get(), mode);
    if (!WriteFully(fd.get(), bytes.data(), bytes.size())) return fail("Cannot write");
    // The data is flushed before the rename, so the name never points at content that is not yet
    // on disk.
    if (::fdatasync(fd.get()) != 0) return fail("Cannot flush");
    // close goes through release, so the descriptor is not closed a second time; its result is
    // checked because a write error may only show up at close.
    if (::close(fd.release()) != 0) return fail("Cannot close");
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("Cannot replace");
    // The rename lives in the folder: sync it, or a power cut may bring the
    // old file back. Some file systems cannot sync a folder; the new content
    // is in place all the same, so that is no failure.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return Ok();
}

bool IsTemporaryFileName(std::string_view name) {
    constexpr std::size_t kSuffix = 7;  // "." and the six characters mkstemp fills in
    // The minimum is a leading dot, one name character and the seven-character suffix: ".x.AbC123"
    // is the shortest name accepted, and "..AbC123" is refused.
    if (name.size() < 1 + 1 + kSuffix || name.front() != '.') return false;
    const std::string_view suffix = name.substr(name.size() - kSuffix);
    if (suffix.front() != '.') return false;
    return std::all_of(suffix.begin() + 1, suffix.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

bool RemoveStaleTemporaryFile(const fs::path& path, std::chrono::seconds olderThan) {
    if (!IsTemporaryFileName(path.filename().string())) return false;
    std::error_code ec;
    // symlink_status judges the entry itself, so a symbolic link with a matching name is never
    // followed or removed.
    if (!fs::is_regular_file(fs::symlink_status(path, ec)) || ec) return false;
    const auto changed = fs::last_write_time(path, ec);
    if (ec || fs::file_time_type::clock::now() - changed < olderThan) return false;
    return fs::remove(path, ec) && !ec;  // one that cannot go stays hidden
}

int RemoveStaleTemporaryFiles(const fs::path& folder, std::chrono::seconds olderThan) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        removed += RemoveStaleTemporaryFile(it->path(), olderThan) ? 1 : 0;
    return removed;
}

bool IsInsideFolder(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    // weakly_canonical resolves ".." and symbolic links in the existing part of the path, so
    // /data/../etc is judged as /etc.
    const fs::path inner = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return false;
    const fs::path outer = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) return false;
    const fs::path relative = inner.lexically_relative(outer);
    // An empty result or "." means the path is the folder itself, which does not count as inside.
    // Against /data, the path /data/x gives "x" and is inside, while /x gives "../x" and is not.
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

Status WriteFileAtomically(const fs::path& path, std::string_view text) {
    return WriteFileAtomically(
        path, ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace halvaro
