// halvaro-cli download: every record of the monitor into one user's folder,
// as the download window does it, through the device worker.
// halvaro-cli set-clock: the PC's date and time into the monitor, its other
// settings written back as they are.
//
// --emulate MODEL[,FAULT...] puts an emulated monitor behind the bridge,
// with faults to watch the recovery (emulated_monitor.h names them).
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/user_option.h"
#include "config/app_config.h"
#include "device/ble_link_runner.h"
#include "device/download.h"
#include "device/emulated_bridge.h"
#include "device/make_bridge.h"
#include "device/usb_thread.h"
#include "users/users_file.h"

namespace halvaro::cli {

namespace {

using namespace halvaro::device;

// Exit statuses of this file: 3 when no monitor was reached, 4 when one was reached but the
// command failed.
constexpr int kExitNoDevice = 3;
constexpr int kExitDeviceFailed = 4;  // the monitor was reached; the command did not succeed

// Shared by download and set-clock: the installation, the emulated model with its faults, and the
// clock choice.
struct LinkOptions {
    std::string documents;
    std::string emulate;
    bool virtualTime = false;
};

// The worker on the chosen bridge, linked to the monitor.
struct WorkerLink {
    // The state is made with the link; the bridge and worker are set by Link and share this same
    // state.
    std::shared_ptr<DeviceLinkState> state = std::make_shared<DeviceLinkState>();
    std::shared_ptr<SharedBridge> bridge;
    std::unique_ptr<USBThread> worker;

    // Closing the worker here means every return from RunDownload and RunSetClock, early failures
    // included, stops it.
    ~WorkerLink() {
        if (worker) worker->Close();
    }

    // Runs one command the way a window does; the result code.
    std::uint8_t Run(std::uint8_t code, const EventPump& pump = {}) {
        // A long download on the dongle route takes minutes: wait up to an hour.
        return RunDeviceCommand(*state, code, 3600 * 1000, pump);
    }
};

// Splits "MODEL,FAULT,...", makes the bridge and starts the worker. An
// error message, or nothing when the monitor is linked.
std::optional<std::string> Link(const LinkOptions& o, WorkerLink& link, int& exit) {
    // exit starts at kExitBadInput so that every option error below carries it, becomes
    // kExitNoDevice once the worker runs, and becomes 0 only when the monitor answered.
    exit = kExitBadInput;
    std::optional<std::string> model;
    emulator::FaultPlan faults;
    if (!o.emulate.empty()) {
        std::string_view rest = o.emulate;
        // "BLE:BPM-01,short-reply,seed=7" gives the model "BLE:BPM-01", then the faults
        // "short-reply" and "seed=7"; without a comma the whole text is the model and the loop
        // never runs. The first fault that cannot be added stops parsing with its message.
        std::size_t comma = rest.find(',');
        model = std::string(rest.substr(0, comma));
        while (comma != std::string_view::npos) {
            rest.remove_prefix(comma + 1);
            comma = rest.find(',');
            if (auto added = emulator::AddFault(faults, rest.substr(0, comma)); !added)
                return added.error().message;
        }
    } else if (o.virtualTime) {
        return std::string("--virtual-time needs --emulate.");
    }
    std::shared_ptr<Clock> clock =
        o.virtualTime ? std::shared_ptr<Clock>(std::make_shared<FakeClock>()) : MakeSystemClock();
    // model stays empty when --emulate is not given.
    auto made = MakeBridge(model, clock);
    if (!made) return made.error().message;
    // The fault plan is applied only when the made bridge is an EmulatedBridge; for any other
    // bridge it is dropped.
    if (auto* emulated = dynamic_cast<EmulatedBridge*>(made->get())) emulated->SetFaults(faults);
    link.bridge = std::make_shared<SharedBridge>(std::move(*made), clock);
    // The startup values go into the state before the worker that reads it is made.
    link.state->ApplyStartupValues();
    link.worker = std::make_unique<USBThread>(link.state, link.bridge);
    // No BLE link window here: the worker runs the BLE link state machine
    // between its cycles.
    auto bleLink = std::make_shared<BleLinkRunner>(link.state, link.bridge);
    // The runner starts before the worker. The idle hook's capture keeps the runner alive as long
    // as the worker keeps the hook.
    bleLink->Start();
    link.worker->SetIdleHook([bleLink] { bleLink->RunDue(); });
    link.worker->Start();

    exit = kExitNoDevice;
    // Polls every 5 ms on the steady clock; returns false once the limit has passed without the
    // condition holding.
    const auto waitFor = [&](auto condition, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    DeviceLinkState& s = *link.state;
    // The first cycle has run once the rescan request is taken.
    waitFor([&] { return !s.RescanRequest.load(); }, std::chrono::seconds(10));
    // A reply cut short may be a moment's noise: the monitor is asked once
    // more before the command gives up.
    const auto cutShort = [&] {
        const int got = s.LastProbeReplyBytes.load();
        // A reply counts as cut short only when some bytes came but fewer than an information
        // block; 0 bytes means nothing answered, which gets no second try.
        return got > 0 && got < static_cast<int>(kInfoBlockSize);
    };
    // Only one retry: a second short reply gives the "twice" message below.
    if (!s.UsbLinked.load() && cutShort()) {
        s.RescanRequest.store(true);
        waitFor([&] { return !s.RescanRequest.load(); }, std::chrono::seconds(10));
    }
    if (!s.UsbLinked.load()) {
        if (cutShort())
            return fmt::format(
                "The monitor's reply was incomplete ({} of {} bytes), twice: "
                "check the cable and try again.",
                s.LastProbeReplyBytes.load(), kInfoBlockSize);
        return std::string("No monitor answers: is a bridge plugged in and the monitor on?");
    }
    if (s.BleMode.load()) {
        // On the link's own clock: with virtual time the scans take no time.
        Clock& time = link.bridge->clock();
        // Two bounds apply: the deadline on the link's clock ends the wait when the dongle links
        // in time or that clock passes 30 seconds, and waitFor's steady 30 seconds covers a clock
        // that does not advance. Either way, BleLinked decides.
        const TimePoint deadline = time.Now() + std::chrono::seconds(30);
        if (!waitFor([&] { return s.BleLinked.load() || time.Now() > deadline; },
                     std::chrono::seconds(30)) ||
            !s.BleLinked.load())
            return std::string("The BLE dongle found no monitor to link to.");
    }
    // Callers decode the information block right after Link returns.
    if (link.Run(kCommandInformation) != kResultDone)
        return std::string("Make sure your device is connected.");
    exit = 0;
    return std::nullopt;
}

int Fail(const std::string& message, int exit) {
    PrintError(message);
    return exit;
}

// The user and the data folder are resolved before the monitor is linked, so a bad user name never
// touches the monitor.
int RunDownload(const LinkOptions& o, const UserChoice& userChoice, bool erase) {
    const auto paths = config::AppPathsFor(o.documents);
    const auto user = ChosenUser(paths, userChoice);
    if (!user) return Fail(user.error().message, kExitBadInput);
    const auto dataFolder = config::LookUpDataFolder(paths);
    if (!dataFolder) return Fail(dataFolder.error().message, kExitBadInput);

    WorkerLink link;
    int exit = 0;
    // Link sets exit to the status that matches where it stopped.
    if (auto failed = Link(o, link, exit)) return Fail(*failed, exit);
    DeviceLinkState& s = *link.state;
    DownloadTarget target;
    target.dataFolder = *dataFolder;
    target.userFolderName = user->folderName;
    // The target is given to the state before any command that saves records runs.
    s.SetTarget(target);

    int count = 0;
    if (s.BleMode.load()) {
        // On the dongle route the record counts must be read first; count below depends on them.
        if (link.Run(kCommandRecordCounts) != kResultDone)
            return Fail("The monitor behind the BLE dongle did not tell its records.",
                        kExitDeviceFailed);
    }
    count = DownloadRecordCount(s.DeviceInfoBlock(), s.ModelCode.load());
    // An empty monitor is a success with nothing saved, and the erase is not reached.
    if (count == 0) {
        std::cerr << "The monitor holds no records.\n";
        return 0;
    }

    // On a terminal the progress overwrites one line with "\r"; otherwise each update is a line of
    // its own.
    const bool tty = ::isatty(STDERR_FILENO) != 0;
    int shownRecord = -1, shownTenth = -1;
    const EventPump progress = [&] {
        const int record = s.CurrentRecordNumber.load();
        const int percent = s.ProgressPercent.load();
        // Prints only when the record changes or the percent enters a new tenth: record 3 at 42%
        // then 47% prints once, and at 51% prints again. Record numbers below 1 mean nothing is
        // under way yet.
        if (record < 1 || (record == shownRecord && percent / 10 == shownTenth)) return;
        shownRecord = record;
        shownTenth = percent / 10;
        std::cerr << fmt::format("{}record {} of {}, {}%{}", tty ? "\r" : "", record, count,
                                 percent, tty ? "   " : "\n")
                  << std::flush;
    };
    std::uint8_t result = kResultDone;
    // On the dongle route the headers come first, and the download runs only when they are done.
    if (s.BleMode.load()) result = link.Run(kCommandRecordHeaders, progress);
    if (result == kResultDone) {
        // Reset so the download's first record is shown even when its number equals the last
        // record shown for the headers.
        shownRecord = -1;
        result = link.Run(kCommandDownload, progress);
    }
    progress();  // the state the download ended in
    // Ends the "\r" line, but only if something was printed on it.
    if (tty && shownRecord >= 0) std::cerr << "\n";
    const DownloadReport report = s.LastDownloadReport();
    // Saved files are listed even when the download then fails, so what did reach the folder is
    // known.
    for (const auto& file : report.savedFiles) PrintLine(std::cout, file.string());
    std::cout << std::flush;
    // A completed command is not enough: the report must also say the download is complete.
    if (result != kResultDone || !report.complete()) {
        std::string why = report.reason;
        if (why.empty()) why = "the monitor stopped answering before the records were read";
        return Fail("Download failed: " + why, kExitDeviceFailed);
    }
    // The erase runs only after a complete download, the case where every record was saved.
    if (erase) {
        if (link.Run(kCommandErase) != kResultDone) {
            const DownloadReport after = s.LastDownloadReport();
            // Only a failed verification has a reason worth naming; any other erase failure gives
            // the short message.
            return Fail(after.problem == DownloadProblem::VerifyFailed
                            ? "Erase failed: " + after.reason
                            : std::string("Erase failed."),
                        kExitDeviceFailed);
        }
        std::cerr << "All the data in your device is erased.\n";
    } else {
        std::cerr << "Download completed.\n";
    }
    return 0;
}

int RunSetClock(const LinkOptions& o) {
    WorkerLink link;
    int exit = 0;
    if (auto failed = Link(o, link, exit)) return Fail(*failed, exit);
    DeviceLinkState& s = *link.state;
    // Every setting except the date and time is rebuilt from the information that Link read, so
    // writing them back keeps them as they were.
    const DeviceInfo info = DecodeDeviceInfo(s.DeviceInfoBlock(), s.ModelCode.load());
    DeviceSettings settings;
    settings.tachycardia = info.tachycardia;
    settings.bradycardia = info.bradycardia;
    settings.pause = info.pause;
    // Values 0 and 1 are kept and anything above 1 is written as 2: a sensitivity of 5 goes back
    // as 2.
    settings.sensitivity = info.sensitivity <= 1 ? info.sensitivity : 2;
    settings.keyBeep = info.keyBeep != 0 ? 1 : 0;
    settings.heartBeatBeep = info.heartBeatBeep != 0 ? 1 : 0;
    // A monitor that gave no time format is written back as 0; any nonzero value becomes 1.
    settings.timeFormat = info.timeFormat.value_or(0) != 0 ? 1 : 0;
    settings.identifier = info.identifierText();
    settings.dcOffset = info.dcOffset;
    // The time is read once and used for both the setting and the printed line, so the two agree.
    const CivilTime now = LocalNow();
    ApplyDateTime(settings, now);
    s.SetSettings(settings);
    if (link.Run(kCommandWriteSettings) != kResultDone)
        return Fail("Setting failed.", kExitDeviceFailed);
    std::cout << fmt::format("Clock set to {:04}-{:02}-{:02} {:02}:{:02}:{:02}.\n", now.year,
                             now.month, now.day, now.hour, now.minute, now.second);
    return 0;
}

// Both commands take the same three link options; --emulate lists the models and the fault names
// that Link splits at the commas.
void AddLinkOptions(CLI::App* cmd, const std::shared_ptr<LinkOptions>& o) {
    cmd->add_option("--documents", o->documents, "the documents folder of the installation")
        ->required();
    cmd->add_option("--emulate", o->emulate,
                    "an emulated monitor instead: MODEL[,FAULT...] with MODEL BPM-01, BPM-02, "
                    "ECG-01, ECG-02 or BLE:BPM-01, BLE:BPM-02, BLE:ECG-02, and FAULT "
                    "disconnect-after=BYTES, bad-checksum=RECORD, drop-packet=SEQ, "
                    "swap-packet=SEQ, drop-packets=PERCENT%, short-reply, silent, "
                    "lost-request=K, pause-before-request=K:MS, late-reply=K:MS, over-count=N, "
                    "same-second, odd-total, split-replies, seed=N, and behind the dongle no-5c, "
                    "no-devices or drop-link-after=SECONDS");
    cmd->add_flag("--virtual-time", o->virtualTime,
                  "with --emulate: run the emulated line on virtual time (no waiting)");
}

}  // namespace

void RegisterDownloadCommands(CLI::App& app, int& exitCode) {
    auto* download = app.add_subcommand(
        "download", "Copy every record of the monitor into a user's folder, as the program does.");
    auto o = std::make_shared<LinkOptions>();
    auto user = std::make_shared<UserChoice>();
    auto erase = std::make_shared<bool>(false);
    AddLinkOptions(download, o);
    AddUserOptions(download, *user);
    // Erasing follows only a complete download, as RunDownload checks.
    download->add_flag("--erase", *erase, "erase the monitor after every record was saved");
    download->callback([=, &exitCode] { exitCode = RunDownload(*o, *user, *erase); });

    auto* clock = app.add_subcommand(
        "set-clock", "Set the monitor's clock to the PC's; its other settings stay as they are.");
    auto c = std::make_shared<LinkOptions>();
    AddLinkOptions(clock, c);
    // set-clock has its own LinkOptions and no user options: it saves nothing into a user's
    // folder.
    clock->callback([=, &exitCode] { exitCode = RunSetClock(*c); });
}

}  // namespace halvaro::cli
