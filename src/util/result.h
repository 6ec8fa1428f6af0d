// A value or a coded error, for operations on files and devices that can fail
// in ways the user must be told about. The core never throws for such cases.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace halvaro {

enum class ErrorCode {
    FileMissing,      // the path does not exist
    FileUnreadable,   // exists but cannot be opened or read
    FileUnwritable,   // cannot be created, written or renamed into place
    TooShort,         // fewer bytes than the format needs
    BadHeader,        // a header field that must be a number is not one
    BadLayout,        // the numbers parse but describe an impossible file
    InvalidName,      // a user name that cannot name a folder
    DuplicateName,    // a user of that name exists
    OutOfRange,       // an index or value outside what the file holds
    InvalidArgument,  // a caller-supplied value the operation cannot use
};

struct Error {
    ErrorCode code;
    std::string message;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<T>(state_); }
    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const { return std::get<Error>(state_); }

private:
    std::variant<T, Error> state_;
};

// For operations that yield nothing but success or an error.
struct Done {};
using Status = Result<Done>;
inline Status Ok() {
    return Done{};
}

inline Error MakeError(ErrorCode code, std::string message) {
    return Error{code, std::move(message)};
}

}  // namespace halvaro
