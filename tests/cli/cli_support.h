// Runs halvaro-cli (or another program) and collects what it printed.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/temp_dir.h"

namespace halvaro::testing {

// status stays -1 when the shell cannot be started or the process does not exit normally, for
// example when it is killed by a signal.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Wraps s in single quotes so the shell takes it literally; each embedded quote becomes '\''
// (close, escaped quote, reopen), so it's turns into 'it'\''s'.
inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// `command` is a shell command line, already quoted where needed.
inline RunResult RunCommand(const std::string& command) {
    TempDir scratch;
    const auto errPath = scratch / "stderr";
    RunResult r;
    FILE* pipe = ::popen((command + " 2>" + ShellQuote(errPath.string())).c_str(), "r");
    if (pipe == nullptr) return r;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        r.out.append(buffer.data(), n);
    const int raw = ::pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = FileText(errPath);
    return r;
}

// args are appended as given, so callers must quote any paths in them.
inline RunResult RunCli(const std::string& args) {
    return RunCommand(ShellQuote(HALVARO_CLI) + " " + args);
}

}  // namespace halvaro::testing
