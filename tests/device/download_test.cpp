// The download end to end: the worker against the emulated monitors on
// both routes, on virtual time, with the record store in a temporary folder.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>

#include "device/ble_link_runner.h"
#include "device/device_fixtures.h"
#include "device/download.h"
#include "device/record_writer.h"
#include "device/usb_thread.h"
#include "records/record_file.h"
#include "records/record_naming.h"
#include "support/temp_dir.h"

namespace halvaro::device {
namespace {

namespace fs = std::filesystem;
using emulator::StoredRecord;
using testing::Eventually;

// Drives the device worker end to end against emulated monitors on both the direct and the dongle
// route, under virtual time, with record files written into a temporary folder. DownloadRig builds
// one emulated bridge, shared link state and worker per model and sets the download target. Its
// Run method posts a command and waits for the result, and Prepare and Download replay the
// windows' command order on top of it. Tests inject faults through fault plans and act during a
// download through the clock hook the worker calls whenever it waits. ExpectStored then compares
// each saved file byte for byte with one rebuilt from the emulator's own copy of the record.
constexpr const char* kUser = "Ann Lee";

// Virtual time with a hook the worker runs whenever it waits: the place
// where a test acts "while the download runs" without racing it. The worker
// keeps polling (and so waiting) after a download ends, so the hook runs
// under a lock: once SetHook returns, the old hook is neither running nor
// run again, and what it captured from the test may go.
class HookClock final : public Clock {
public:
    // Only SleepFor carries the hook; reading the time passes straight to the fake clock.
    TimePoint Now() override { return inner_.Now(); }
    // The hook runs before the virtual sleep, so whatever it changes is in place when the worker
    // wakes and goes on.
    bool SleepFor(Duration d, std::stop_token stop) override {
        {
            std::lock_guard lock(hookMutex_);
            // An empty std::function, as SetHook({}) leaves it, is skipped here; calling it would
            // throw std::bad_function_call.
            if (hook_) hook_();
        }
        return inner_.SleepFor(d, stop);
    }
    // A hook must not call SetHook itself: std::mutex is not recursive and the lock is already
    // held while the hook runs.
    void SetHook(std::function<void()> hook) {
        std::lock_guard lock(hookMutex_);
        hook_ = std::move(hook);
    }

private:
    FakeClock inner_;
    std::mutex hookMutex_;  // guards hook_, held while it runs
    std::function<void()> hook_;
};

// The model string, route prefix included as in the test parameters, is passed through unchanged.
emulator::EmulatorOptions OptionsFor(const std::string& model) {
    return testing::Options(model);
}

// Members are destroyed in reverse order after the destructor body, so the temporary folder in dir
// goes last, after the worker and the bridge.
struct DownloadRig {
    testing::TempDir dir;
    // One clock is shared by the emulator and the SharedBridge, so both run on the same virtual
    // time.
    std::shared_ptr<HookClock> clock = std::make_shared<HookClock>();
    // Not owning: the EmulatedBridge belongs to the SharedBridge in bridge, so this pointer is
    // valid only while bridge holds it.
    EmulatedBridge* emulator = nullptr;
    std::shared_ptr<SharedBridge> bridge;
    std::shared_ptr<DeviceLinkState> state = std::make_shared<DeviceLinkState>();
    std::unique_ptr<USBThread> worker;
    // With `linkMachine`, the BLE link state machine links the dongle, as
    // the BLE link window does; otherwise the worker links it itself.
    std::shared_ptr<BleLinkRunner> linkMachine;
    // Atomic because the worker thread reads it in the idle hook while the test thread sets it.
    std::atomic<bool> linkMachineHeld{false};
    // Copied from the options; it picks the dongle command sequence and the dongle form of the
    // progress text.
    bool dongle = false;

    // When the options bring their own records, only model, route and reference come from the
    // model's defaults and every other field is kept; otherwise the defaults replace the options
    // whole.
    explicit DownloadRig(const std::string& model,
                         emulator::EmulatorOptions options = emulator::EmulatorOptions{},
                         bool useLinkMachine = false) {
        if (options.records) {
            const auto base = OptionsFor(model);
            options.model = base.model;
            options.viaDongle = base.viaDongle;
            options.reference = base.reference;
        } else {
            options = OptionsFor(model);
        }
        dongle = options.viaDongle;
        // The raw pointer is taken before the unique_ptr is moved into the SharedBridge, after
        // which b is null.
        auto b = std::make_unique<EmulatedBridge>(std::move(options), clock);
        emulator = b.get();
        bridge = std::make_shared<SharedBridge>(std::move(b), clock);
        // Startup values and the target are set before the worker is even constructed, so its
        // first download already knows where to write.
        state->ApplyStartupValues();
        DownloadTarget target;
        // Files land in <temp>/DATA/<user>, the same path userFolder() returns.
        target.dataFolder = dir / "DATA";
        target.userFolderName = kUser;
        state->SetTarget(target);
        worker = std::make_unique<USBThread>(state, bridge);
        if (useLinkMachine) {
            // Turns the emulator's plug and unplug into device-change events on the shared state;
            // the lambda holds its own shared_ptr to the state.
            emulator->SetPresenceListener([s = state](bool present) {
                s->OnDeviceChange(present ? DeviceChange::Arrival : DeviceChange::Removal);
            });
            linkMachine = std::make_shared<BleLinkRunner>(state, bridge);
            linkMachine->Start();
            // The worker steps the link machine from its idle time unless the test holds it. The
            // lambda captures the rig, which is why the destructor shuts the worker down before
            // any member goes.
            worker->SetIdleHook([this, machine = linkMachine] {
                if (!linkMachineHeld.load()) machine->RunDue();
            });
        } else {
            // Without the link machine, the worker links the dongle on its own.
            worker->SetDongleSelfLink(true);
        }
        worker->Start();
    }
    ~DownloadRig() {
        // Tests' hooks capture their locals by reference. The hook is cleared before Shutdown, so
        // none of it runs while the worker winds down.
        clock->SetHook({});
        worker->Shutdown();
    }

    fs::path userFolder() const { return dir / "DATA" / kUser; }

    // Returns 0 when the command cannot be posted. For any result other than done, the mailbox is
    // cleared if it still holds this code, so a later Run does not find the command still posted.
    std::uint8_t Run(std::uint8_t code) {
        if (!PostDeviceCommand(*state, code)) return 0;
        const std::uint8_t result = WaitForCommandResult(*state, 600000, {}, true);
        if (result != kResultDone) state->ClearCommandMailboxIf(code);
        return result;
    }
    // The windows' sequence: linked, information, counts and headers on the
    // dongle route, then the download.
    bool Prepare() {
        // Eventually polls the condition and reports false if it never becomes true.
        if (!Eventually([&] { return state->UsbLinked.load(); })) return false;
        // The dongle route also needs the radio link before any command.
        if (dongle && !Eventually([&] { return state->BleLinked.load(); })) return false;
        if (Run(kCommandInformation) != kResultDone) return false;
        // Record counts are fetched only on the dongle route; the headers follow in Download.
        if (dongle) return Run(kCommandRecordCounts) == kResultDone;
        return true;
    }
    // On the dongle route a failed headers result is returned as it is and the download is never
    // posted.
    std::uint8_t Download() {
        if (dongle) {
            const std::uint8_t headers = Run(kCommandRecordHeaders);
            if (headers != kResultDone) return headers;
        }
        return Run(kCommandDownload);
    }
    // The emulator's own copy of the stored records, read through Inspect; it is empty after a
    // successful erase.
    std::vector<StoredRecord> Records() {
        return emulator->Inspect([](auto& m) { return m.records(); });
    }
    // The frames and served records the emulator has logged so far.
    const emulator::MonitorLog Log() {
        return emulator->Inspect([](auto& m) { return m.log(); });
    }
};

// The file a record must become, built here from the monitor's own copy.
std::vector<std::uint8_t> ExpectedFile(const StoredRecord& r, bool bcd) {
    // The device block takes the first 200 bytes of each of the first seven 256-byte tail pages,
    // then 56 more bytes from page 6. For example, row 2 copies tail[512..711] to block[400..599],
    // and tail[1736..1791] fills block[1400..1455].
    records::RecordContent c;
    c.measurementHeader = r.header;
    c.samples = r.samples;
    // In these tests the BCD date form is used only for the ECG-01.
    c.bcdDate = bcd;
    for (std::size_t row = 0; row < 7; ++row)
        std::copy_n(r.tail.begin() + static_cast<std::ptrdiff_t>(row * 256), 200,
                    c.deviceBlock.begin() + static_cast<std::ptrdiff_t>(row * 200));
    std::copy_n(r.tail.begin() + 6 * 256 + 200, 56, c.deviceBlock.begin() + 1400);
    return records::BuildRecordFile(c);
}

// The path below the user folder is derived from the record header and the date form alone.
fs::path ExpectedPath(const fs::path& userFolder, const StoredRecord& r, bool bcd) {
    return userFolder / records::RecordPathInUserFolder(r.header, bcd);
}

// Every file below the folder, temporary ones included.
std::set<fs::path> FilesBelow(const fs::path& folder) {
    std::set<fs::path> out;
    // A folder that does not exist yields an empty set; recursive_directory_iterator would throw
    // filesystem_error on it.
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out.insert(e.path());
    return out;
}

// Checks only the first count records. A failing ASSERT_TRUE inside this void helper returns from
// the helper, not from the calling test.
void ExpectStored(const DownloadRig& rig, const std::vector<StoredRecord>& records, bool bcd,
                  std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const fs::path p = ExpectedPath(rig.userFolder(), records[i], bcd);
        ASSERT_TRUE(fs::exists(p)) << p;
        EXPECT_EQ(testing::FileBytes(p), ExpectedFile(records[i], bcd)) << p;
    }
}

// Parameterized on the model string, with a "BLE:" prefix for the dongle route.
class DownloadEndToEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(DownloadEndToEnd, EveryRecordArrivesAsStoredThenTheEraseEmptiesTheMonitor) {
    const std::string model = GetParam();
    DownloadRig rig(model);
    ASSERT_TRUE(rig.Prepare());
    const auto records = rig.Records();
    const bool bcd = model == "ECG-01";
    ASSERT_FALSE(records.empty());
    // The count the worker derives from the information block must match what the emulator holds.
    EXPECT_EQ(DownloadRecordCount(rig.state->DeviceInfoBlock(), rig.state->ModelCode.load()),
              static_cast<int>(records.size()));

    ASSERT_EQ(rig.Download(), kResultDone);
    ExpectStored(rig, records, bcd, records.size());
    EXPECT_EQ(FilesBelow(rig.userFolder()).size(), records.size());  // nothing else, no temp file
    const DownloadReport report = rig.state->LastDownloadReport();
    EXPECT_TRUE(report.complete());
    EXPECT_EQ(report.recordsSaved, static_cast<int>(records.size()));
    EXPECT_EQ(report.savedFiles.size(), records.size());
    // After a whole download the record number equals the count and the progress stands at 100.
    EXPECT_EQ(rig.state->CurrentRecordNumber.load(), static_cast<int>(records.size()));
    EXPECT_EQ(rig.state->ProgressPercent.load(), 100);

    // The marks and texts of the record saved last.
    const StoredRecord& last = records.back();
    const auto parts = records::RecordTimePartsOf(last.header, bcd);
    const LastSavedRecordInfo saved = rig.state->LastSavedRecord();
    EXPECT_EQ(saved.monthFolder, parts.monthFolder());
    EXPECT_EQ(saved.dayFolder, parts.day);
    // The time text is the hour, minute and second parts joined with no separator.
    EXPECT_EQ(saved.timeText, parts.hour + parts.minute + parts.second);
    EXPECT_EQ(saved.identifier, IdentifierText(ReadU32LE(last.header, records::header::kDeviceId)));
    EXPECT_EQ(saved.recordType, last.header[records::header::kRecordType]);
    // The file text includes the user folder name in front of the path in that folder.
    EXPECT_EQ(
        rig.state->CurrentFileText(),
        "FileName : " +
            (fs::path(kUser) / records::RecordPathInUserFolder(last.header, bcd)).generic_string());
    const std::string size =
        std::to_string(ReadU32LE(last.header, records::header::kSampleDataLength));
    const std::string n = std::to_string(records.size());
    // Only the dongle route shows the size twice. With 3 records of 15360 sample bytes, the dongle
    // text is "File: 3 / 3     Size: 15360 / 15360 Byte(s)" and the direct text is "File: 3 / 3
    // Size: 15360 Byte(s)".
    EXPECT_EQ(rig.state->ProgressText(),
              rig.dongle
                  ? "File: " + n + " / " + n + "     Size: " + size + " / " + size + " Byte(s)"
                  : "File: " + n + " / " + n + "     Size: " + size + " Byte(s)");

    ASSERT_EQ(rig.Run(kCommandErase), kResultDone);
    EXPECT_TRUE(rig.Records().empty());
    // The served-record and frame checks are made on the direct route only.
    if (!rig.dongle) {
        // Every record once; the transfer was closed before the erase.
        const auto log = rig.Log();
        EXPECT_EQ(log.servedRecords.size(), records.size());
        // The erase's frame comes last, so the frame before it must be the transfer end; byte 1
        // names the device command and byte 4 the transfer step.
        const auto& close = log.frames[log.frames.size() - 2];
        EXPECT_EQ(close[1], kDeviceTransfer);
        EXPECT_EQ(close[4], kTransferEnd);
    }
}

// Test names may hold only letters, digits and underscores, so '-' and ':' are removed:
// "BLE:ECG-02" becomes "BLEECG02".
INSTANTIATE_TEST_SUITE_P(Routes, DownloadEndToEnd,
                         ::testing::Values("ECG-01", "ECG-02", "BPM-01", "BPM-02", "BLE:ECG-02",
                                           "BLE:BPM-01", "BLE:BPM-02"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             std::erase(name, ':');
                             return name;
                         });

TEST(DirectDownload, ABadChecksumOnTheLastRecordIsRepeatedAndWrittenOnce) {
    for (const char* model : {"ECG-02", "ECG-01"}) {
        SCOPED_TRACE(model);
        DownloadRig rig(model);
        ASSERT_TRUE(rig.Prepare());
        const auto records = rig.Records();
        // A zero-based index: with 6 records, record 5 gets the bad checksum once.
        const int last = static_cast<int>(records.size()) - 1;
        rig.emulator->SetFaults(testing::BadChecksumOnce(last));
        ASSERT_EQ(rig.Download(), kResultDone);
        ExpectStored(rig, records, std::string(model) == "ECG-01", records.size());
        const auto served = rig.Log().servedRecords;
        // The bad record is served twice, so the served log has one entry more than there are
        // records.
        EXPECT_EQ(std::count(served.begin(), served.end(), last), 2);
        EXPECT_EQ(served.size(), records.size() + 1);
        const DownloadReport report = rig.state->LastDownloadReport();
        EXPECT_EQ(report.recordsSaved, static_cast<int>(records.size()));
        // The number of distinct saved paths equals the number of records, so the repeated record
        // did not gain a second file.
        EXPECT_EQ(std::set(report.savedFiles.begin(), report.savedFiles.end()).size(),
                  records.size());
    }
}

// Faults of the line and of the program's timing that a real monitor meets:
// each ends with every record on disk once, and the erase goes ahead.
TEST(DirectDownload, ALostPausedOrLateRequestLosesNoRecordAndSavesNoneTwice) {
    struct Case {
        const char* model;
        // Fault specs in emulator syntax; N:T forms pair a request number with a duration.
        std::string fault;  // K may be "area1" (the first request of area 1) or "last"
    };
    const Case cases[] = {
        {"ECG-02", "lost-request=3"},
        {"ECG-02", "lost-request=1"},
        {"ECG-02", "lost-request=area1"},
        {"BPM-01", "lost-request=area1"},
        {"BPM-02", "lost-request=last"},
        {"ECG-01", "lost-request=last"},
        {"ECG-02", "pause-before-request=3:4000"},
        {"ECG-01", "pause-before-request=2:3500"},
        {"BPM-01", "late-reply=4:5000"},
        {"ECG-02", "late-reply=2:1500"},
    };
    for (const Case& c : cases) {
        DownloadRig rig(c.model);
        ASSERT_TRUE(rig.Prepare());
        const auto records = rig.Records();
        // Requests are numbered from 1, so the first request of area 1 is the number of area-0
        // records plus one: with 4 records in area 0, "lost-request=area1" becomes
        // "lost-request=5".
        const auto area0 = std::count_if(records.begin(), records.end(),
                                         [](const StoredRecord& r) { return r.area == 0; });
        std::string fault = c.fault;
        if (const auto at = fault.find("area1"); at != std::string::npos)
            fault.replace(at, 5, std::to_string(area0 + 1));
        // With 6 records, "lost-request=last" becomes "lost-request=6".
        if (const auto at = fault.find("last"); at != std::string::npos)
            fault.replace(at, 4, std::to_string(records.size()));
        // The trace is set after the substitution, so a failure shows the spec actually used.
        SCOPED_TRACE(std::string(c.model) + " " + fault);
        emulator::FaultPlan plan;
        // AddFault reports false for a spec it cannot parse, which stops the case.
        ASSERT_TRUE(emulator::AddFault(plan, fault));
        rig.emulator->SetFaults(plan);
        // On failure the worker's own reason is printed with the result.
        ASSERT_EQ(rig.Download(), kResultDone) << rig.state->LastDownloadReport().reason;
        const bool bcd = std::string(c.model) == "ECG-01";
        ExpectStored(rig, records, bcd, records.size());
        EXPECT_EQ(FilesBelow(rig.userFolder()).size(), records.size());
        const DownloadReport report = rig.state->LastDownloadReport();
        EXPECT_TRUE(report.complete());
        EXPECT_EQ(report.recordsSaved, static_cast<int>(records.size()));
        EXPECT_EQ(std::set(report.savedFiles.begin(), report.savedFiles.end()).size(),
                  records.size());
        ASSERT_EQ(rig.Run(kCommandErase), kResultDone);
        EXPECT_TRUE(rig.Records().empty());
    }
}

// A monitor that announces records it does not send: what it sent is saved,
// the rest is named, and nothing is erased.
TEST(Download, AnOverCountIsReportedAsNotReceivedAndNothingIsErased) {
    for (const char* model : {"ECG-02", "BPM-01", "ECG-01", "BLE:BPM-02"}) {
        SCOPED_TRACE(model);
        DownloadRig rig(model);
        // The fault is set before Prepare, so the information block already announces the two
        // extra records.
        emulator::FaultPlan plan;
        plan.overCount = 2;
        rig.emulator->SetFaults(plan);
        ASSERT_TRUE(rig.Prepare());
        const auto records = rig.Records();
        EXPECT_EQ(rig.Download(), kResultFailed);
        ExpectStored(rig, records, std::string(model) == "ECG-01", records.size());
        EXPECT_EQ(FilesBelow(rig.userFolder()).size(), records.size());
        const DownloadReport report = rig.state->LastDownloadReport();
        EXPECT_FALSE(report.complete()) << report.reason;
        EXPECT_EQ(report.problem, DownloadProblem::NotReceived);
        EXPECT_EQ(report.recordsSaved, static_cast<int>(records.size()));
        // With 6 records sent, the count announced is 8, and the reason reads "2 of 8 records were
        // not received".
        const std::string n = std::to_string(records.size() + 2);
        EXPECT_NE(report.reason.find("2 of " + n + " records were not received"), std::string::npos)
            << report.reason;
        // An incomplete download makes the erase fail, and the monitor keeps every record.
        EXPECT_EQ(rig.Run(kCommandErase), kResultFailed);
        EXPECT_EQ(rig.Records().size(), records.size());
    }
}

// A recorder whose clock was reset stamps every record alike: each keeps a
// file of its own, and a second download adds nothing.
TEST(Download, RecordsOfTheSameSecondEachKeepAFileAndADownloadAgainAddsNone) {
    for (const char* model : {"ECG-02", "BLE:BPM-01", "ECG-01"}) {
        SCOPED_TRACE(model);
        DownloadRig rig(model);
        emulator::FaultPlan plan;
        plan.sameSecond = true;
        // The fault must be set before Prepare so that the records are stamped alike when they are
        // read.
        rig.emulator->SetFaults(plan);
        ASSERT_TRUE(rig.Prepare());
        const auto records = rig.Records();
        const bool bcd = std::string(model) == "ECG-01";
        ASSERT_EQ(rig.Download(), kResultDone) << rig.state->LastDownloadReport().reason;
        const auto files = FilesBelow(rig.userFolder());
        ASSERT_EQ(files.size(), records.size());
        const fs::path first = ExpectedPath(rig.userFolder(), records[0], bcd);
        const std::string stem = first.stem().string();
        // The first record keeps the plain name and each later one gets its one-based position as
        // a suffix in the same folder: the third becomes <stem>_3.edf.
        for (std::size_t i = 0; i < records.size(); ++i) {
            const fs::path p =
                i == 0 ? first
                       : first.parent_path() / (stem + "_" + std::to_string(i + 1) + ".edf");
            ASSERT_TRUE(files.count(p)) << p;
            EXPECT_EQ(testing::FileBytes(p), ExpectedFile(records[i], bcd)) << p;
        }
        // A second download adds no file, yet the report still counts every record as saved, so a
        // record found on disk already counts as saved.
        ASSERT_EQ(rig.Download(), kResultDone);
        EXPECT_EQ(FilesBelow(rig.userFolder()), files);
        EXPECT_EQ(rig.state->LastDownloadReport().recordsSaved, static_cast<int>(records.size()));
        ASSERT_EQ(rig.Run(kCommandErase), kResultDone);
    }
}

// An "ECG-01" switched off in the middle of a strip: the part is fetched too.
TEST(DirectDownload, AnEcg01TotalThatIsNotWholeRecordsFetchesThePartialRecord) {
    DownloadRig rig("ECG-01");
    emulator::FaultPlan plan;
    plan.oddTotal = true;
    rig.emulator->SetFaults(plan);
    ASSERT_TRUE(rig.Prepare());
    const auto records = rig.Records();
    // The partial record is the shorter last one.
    ASSERT_LT(records.back().samples.size(), records.front().samples.size());
    // The count from the information block includes the partial record.
    EXPECT_EQ(DownloadRecordCount(rig.state->DeviceInfoBlock(), kModelEcg01),
              static_cast<int>(records.size()));
    ASSERT_EQ(rig.Download(), kResultDone);
    ExpectStored(rig, records, true, records.size());
    ASSERT_EQ(rig.Run(kCommandErase), kResultDone);
}

// Before an erase every file of the download is read back: one changed or
// gone since keeps the monitor as it is, and the reason names the file.
TEST(Download, AFileChangedOrGoneAfterTheDownloadStopsTheErase) {
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "removed" : "changed");
        DownloadRig rig("BPM-02");
        ASSERT_TRUE(rig.Prepare());
        const auto records = rig.Records();
        ASSERT_EQ(rig.Download(), kResultDone);
        // at(3) is the fourth saved file; it throws, and so fails the test, if fewer than four
        // were saved.
        const fs::path victim = rig.state->LastDownloadReport().savedFiles.at(3);
        if (remove) {
            fs::remove(victim);
        } else {
            auto bytes = testing::FileBytes(victim);
            bytes[300] ^= 0x01;  // a sample byte
            testing::WriteBytes(victim, bytes);
        }
        // The erase reads every file back first, so one changed or missing file refuses it and the
        // records stay on the monitor.
        EXPECT_EQ(rig.Run(kCommandErase), kResultFailed);
        EXPECT_EQ(rig.Records().size(), records.size());
        const std::string reason = rig.state->LastDownloadReport().reason;
        EXPECT_NE(reason.find(victim.filename().string()), std::string::npos) << reason;
        EXPECT_NE(reason.find("not erased"), std::string::npos) << reason;
    }
}

TEST(DirectDownload, AFailedSpeedSwitchFallsBackToTheNormalSpeedAndSkipsTheClosingRequest) {
    DownloadRig rig("ECG-02");
    ASSERT_TRUE(rig.Prepare());
    const auto records = rig.Records();
    // The information block at the download speed comes one byte short.
    rig.emulator->SetFaults(testing::ShortReplyOnce());
    ASSERT_EQ(rig.Download(), kResultDone);
    ExpectStored(rig, records, false, records.size());
    ASSERT_EQ(rig.Run(kCommandErase), kResultDone);
    const auto log = rig.Log();
    // The speed switch is tried only once and not repeated after the fallback.
    EXPECT_EQ(log.CountFrames(kDeviceSpeed), 1);
    const auto& beforeErase = log.frames[log.frames.size() - 2];
    EXPECT_EQ(beforeErase[1], kDeviceTransfer);
    // After the fallback, the frame before the erase is a transfer-next, not the closing request.
    EXPECT_EQ(beforeErase[4], kTransferNext) << "no 0x16 after the fallback";
}

TEST(DirectDownload, ASilentMonitorFailsWithoutAnyFile) {
    DownloadRig rig("ECG-01");
    ASSERT_TRUE(rig.Prepare());
    rig.emulator->SetFaults(testing::Silent());
    EXPECT_EQ(rig.Download(), kResultFailed);
    // A monitor that never answers leaves no file at all below the user folder.
    EXPECT_TRUE(FilesBelow(rig.userFolder()).empty());
    EXPECT_NE(rig.state->LastDownloadReport().reason.find("did not answer"), std::string::npos);
}

TEST(DirectDownload, ADisconnectInsideARecordLeavesNoPartialFileAndEarlierFilesIntact) {
    // ECG-02 records: 256 header + 15360 samples + 2816 tail + 64 checksum.
    constexpr std::uint64_t kRecord = 256 + 15360 + 2816 + 64;
    // kRecord is 18496 bytes and kBeforeThird is 37248, so the offsets below land inside the third
    // record.
    constexpr std::uint64_t kBeforeThird = 256 + 2 * kRecord;  // after the speed switch's block
    // The offsets fall in the third record's header (10), samples (356), tail (16116) and checksum
    // (18486).
    for (const std::uint64_t inside : {std::uint64_t{10}, std::uint64_t{256 + 100},
                                       std::uint64_t{256 + 15360 + 500}, kRecord - 10}) {
        SCOPED_TRACE(inside);
        DownloadRig rig("ECG-02");
        ASSERT_TRUE(rig.Prepare());
        const auto records = rig.Records();
        // In the first case the line drops after 37258 bytes, ten bytes into the third record.
        rig.emulator->SetFaults(testing::DisconnectAfter(kBeforeThird + inside));
        EXPECT_EQ(rig.Download(), kResultFailed);
        // Only the two whole records are saved; the third leaves no partial file.
        ExpectStored(rig, records, false, 2);
        EXPECT_EQ(FilesBelow(rig.userFolder()).size(), 2u);
        const DownloadReport report = rig.state->LastDownloadReport();
        EXPECT_FALSE(report.complete());
        EXPECT_EQ(report.recordsSaved, 2);
        EXPECT_NE(report.reason.find("disconnected"), std::string::npos) << report.reason;
    }
}

TEST(DirectDownload, ACancelStopsBeforeTheNextRecordAndTheNextDownloadIsWhole) {
    DownloadRig rig("ECG-02");
    ASSERT_TRUE(rig.Prepare());
    const auto records = rig.Records();
    // What the download window's cancel does, once the third record runs.
    bool cancelled = false;
    rig.clock->SetHook([&] {
        DeviceLinkState& s = *rig.state;
        // Fires once, the first time the worker waits while the third record is current.
        if (cancelled || s.CurrentRecordNumber.load() != 3) return;
        cancelled = true;
        s.AbortRequest.store(true);
        // The cancel flag and the mailbox clear follow only if the result was still downloading
        // and is now cancelled.
        if (s.ReplaceCommandResult(kResultDownloading, kResultCancelled)) {
            s.CancelRequest.store(true);
            s.ClearCommandMailbox();
        }
    });
    ASSERT_TRUE(PostDeviceCommand(*rig.state, kCommandDownload));
    // Posted directly rather than through Run, waiting up to 60 seconds for the failed result that
    // ends the cancelled download.
    ASSERT_TRUE(Eventually([&] { return rig.state->CommandResult() == kResultFailed; },
                           std::chrono::seconds(60)));
    // The hook is cleared before cancelled is read, so the worker no longer touches it.
    rig.clock->SetHook({});
    EXPECT_TRUE(cancelled);
    const auto files = FilesBelow(rig.userFolder());
    EXPECT_EQ(files.size(), 3u);  // the third record was complete when the abort was seen
    ExpectStored(rig, records, false, files.size());
    EXPECT_FALSE(rig.state->LastDownloadReport().complete());

    // The next download writes every record, including the three already on disk.
    ASSERT_EQ(rig.Download(), kResultDone);
    ExpectStored(rig, records, false, records.size());
}

TEST(DirectDownload, OversizedOrUnwritableRecordsAreSkippedAndReported) {
    auto options = OptionsFor("ECG-02");
    emulator::RecordSetSpec spec;
    spec.model = "ECG-02";
    spec.deviceId = 0x5C0A13E2;
    // Dereferences the optional reference, so the model's default options must carry one.
    spec.reference = *options.reference;
    auto records = emulator::MakeStoredRecords(spec);
    // Record 1 claims 4 GB of samples; it sends its real ones.
    WriteU32LE(records[1].header, records::header::kSampleDataLength, 0xFFFFFFF0u);
    options.records = records;

    for (const char* model : {"ECG-02", "BLE:ECG-02"}) {
        SCOPED_TRACE(model);
        // Because options carry records, the rig keeps them and takes only model, route and
        // reference from the model name, so both routes serve the same six records.
        DownloadRig rig(model, options);
        ASSERT_TRUE(rig.Prepare());
        // Record 2's month folder cannot be made: a file is in the way.
        const fs::path blocker =
            ExpectedPath(rig.userFolder(), records[2], false).parent_path().parent_path();
        testing::WriteBytes(blocker, {1});
        EXPECT_EQ(rig.Download(), kResultFailed);
        const DownloadReport report = rig.state->LastDownloadReport();
        // The download runs to its end but fails: 2 of the 6 records are not saved.
        EXPECT_TRUE(report.finished);
        EXPECT_EQ(report.recordsNotSaved, 2);
        EXPECT_EQ(report.recordsSaved, static_cast<int>(records.size()) - 2);
        EXPECT_NE(report.reason.find("2 of 6 records not saved"), std::string::npos)
            << report.reason;
        // Records 1 and 2 are the two skipped; the other four must be byte exact.
        for (std::size_t i : {0u, 3u, 4u, 5u})
            EXPECT_EQ(testing::FileBytes(ExpectedPath(rig.userFolder(), records[i], false)),
                      ExpectedFile(records[i], false));
    }
}

TEST(DongleDownload, DroppedAndSwappedPacketsAreAskedForAgain) {
    struct Case {
        const char* name;
        emulator::FaultPlan faults;
        bool duringHeaders;
    };
    const Case cases[] = {
        {"drop in a page", testing::DropPacketOnce(5), false},
        {"swap in a page", testing::SwapPacketOnce(7), false},
        {"drop the last packet of a page", testing::DropPacketOnce(15), false},
        {"drop in a header", testing::DropPacketOnce(0), true},
        {"swap in a header", testing::SwapPacketOnce(14), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadRig rig("BLE:ECG-02");
        ASSERT_TRUE(rig.Prepare());
        const auto records = rig.Records();
        // Setting the faults before or after the headers command aims them at the headers or at
        // the pages.
        if (c.duringHeaders) {
            rig.emulator->SetFaults(c.faults);
            ASSERT_EQ(rig.Run(kCommandRecordHeaders), kResultDone);
        } else {
            ASSERT_EQ(rig.Run(kCommandRecordHeaders), kResultDone);
            rig.emulator->SetFaults(c.faults);
        }
        ASSERT_EQ(rig.Run(kCommandDownload), kResultDone);
        ExpectStored(rig, records, false, records.size());
        EXPECT_EQ(FilesBelow(rig.userFolder()).size(), records.size());
        if (!c.duringHeaders) {
            std::size_t pages = 0;
            for (const auto& r : records) pages += emulator::StoredPageCount(r);
            // Exactly one page is served a second time.
            EXPECT_EQ(rig.Log().pagesServed.size(), pages + 1);  // one page twice
        }
    }
}

TEST(DongleDownload, ADisconnectEndsItWithoutAPartialFile) {
    DownloadRig rig("BLE:BPM-02");
    ASSERT_TRUE(rig.Prepare());
    const auto records = rig.Records();
    ASSERT_EQ(rig.Run(kCommandRecordHeaders), kResultDone);
    // Each page costs an acknowledgement and 16 packets of 22 bytes; the
    // blood-pressure records are 13 pages.
    rig.emulator->SetFaults(testing::DisconnectAfter(3 * 13 * 17 * 22 + 5 * 17 * 22 + 40));
    EXPECT_EQ(rig.Run(kCommandDownload), kResultFailed);
    // Only the three whole records leave files.
    EXPECT_EQ(FilesBelow(rig.userFolder()).size(), 3u);
    ExpectStored(rig, records, false, 3);
    EXPECT_NE(rig.state->LastDownloadReport().reason.find("disconnected"), std::string::npos);
}

// The whole path as the program runs it: the BLE link state machine scans,
// links and opens the data channel, then the download runs.
TEST(DongleDownloadThroughTheLinkMachine, EveryRecordArrivesWithFivePercentOfThePacketsLost) {
    emulator::FaultPlan lossy;
    lossy.dropPacketsPercent = 5;
    // Blood-pressure records are 13 pages: at 5 % loss more than half the
    // pages are asked for again, well inside the bound of 99 per record.
    DownloadRig rig("BLE:BPM-02", {}, true);
    // The loss applies from before Prepare, so linking, headers and pages all run on the lossy
    // link.
    rig.emulator->SetFaults(lossy);
    ASSERT_TRUE(rig.Prepare());
    // The link state machine itself must end in the linked state.
    EXPECT_EQ(rig.state->BleLinkState.load(), kBleLinked);
    const auto records = rig.Records();
    ASSERT_EQ(rig.Download(), kResultDone) << rig.state->LastDownloadReport().reason;
    ExpectStored(rig, records, false, records.size());
    EXPECT_EQ(FilesBelow(rig.userFolder()).size(), records.size());
    EXPECT_TRUE(rig.state->LastDownloadReport().complete());
}

TEST(DongleDownloadThroughTheLinkMachine, ALinkDropEndsItCleanlyAndTheMachineLinksAgain) {
    DownloadRig rig("BLE:BPM-02", {}, true);
    ASSERT_TRUE(rig.Prepare());
    const auto records = rig.Records();
    ASSERT_GT(records.size(), 3u);
    ASSERT_EQ(rig.Run(kCommandRecordHeaders), kResultDone);
    // While the third record arrives, the radio link drops.
    std::atomic<bool> armed{false};
    // The atomic exchange arms the drop only once, the first time the worker waits while the third
    // record is current.
    rig.clock->SetHook([&] {
        if (rig.state->CurrentRecordNumber.load() == 3 && !armed.exchange(true)) {
            emulator::FaultPlan drop;
            // A zero delay drops the radio link at once.
            drop.dropLinkAfter = std::chrono::milliseconds(0);
            rig.emulator->SetFaults(drop);
        }
    });
    EXPECT_EQ(rig.Run(kCommandDownload), kResultFailed);
    rig.clock->SetHook({});
    EXPECT_TRUE(armed.load());
    // The first two records are saved; the third was in progress and leaves nothing.
    ExpectStored(rig, records, false, 2);
    EXPECT_EQ(FilesBelow(rig.userFolder()).size(), 2u) << "no partial record";
    const DownloadReport report = rig.state->LastDownloadReport();
    EXPECT_EQ(report.recordsSaved, 2);
    EXPECT_NE(report.reason.find("BLE link"), std::string::npos) << report.reason;
    // The machine saw the link terminated, scans and links again.
    ASSERT_TRUE(Eventually([&] { return rig.Log().CountFrames(kDongleScan) >= 2; }));
    ASSERT_TRUE(Eventually([&] { return rig.state->BleLinked.load(); }));
    EXPECT_EQ(rig.state->BleLinkState.load(), kBleLinked);
    // Commands work again on the new link.
    EXPECT_EQ(rig.Run(kCommandRecordCounts), kResultDone);
}

TEST(DongleDownloadThroughTheLinkMachine, ARemovedDongleResetsTheStateAndBothFlags) {
    DownloadRig rig("BLE:ECG-02", {}, true);
    ASSERT_TRUE(rig.Prepare());
    // The machine is held still, so the worker's reset stays to be seen.
    rig.linkMachineHeld.store(true);
    // Unplug reaches the shared state as a removal through the presence listener.
    rig.emulator->Unplug();
    ASSERT_TRUE(Eventually([&] { return !rig.state->UsbLinked.load(); }));
    EXPECT_FALSE(rig.state->BleLinked.load());
    // With the machine held, the terminated state set by the worker's reset is still there to
    // read.
    EXPECT_EQ(rig.state->BleLinkState.load(), kBleTerminated);
    rig.emulator->Plug();
    // The machine is released only after the dongle is back, so it links again.
    rig.linkMachineHeld.store(false);
    ASSERT_TRUE(Eventually([&] { return rig.state->BleLinked.load(); }));
    EXPECT_EQ(rig.Run(kCommandInformation), kResultDone);
}

TEST(DongleDownloadThroughTheLinkMachine, NoMonitorAmongTheScannedDevicesLinksNothing) {
    // Each fault spec is parsed by the emulator; in both cases no scanned device leads to a link.
    for (const char* fault : {"no-5c", "no-devices"}) {
        SCOPED_TRACE(fault);
        emulator::FaultPlan plan;
        ASSERT_TRUE(emulator::AddFault(plan, fault));
        DownloadRig rig("BLE:ECG-02", {}, true);
        rig.emulator->SetFaults(plan);
        // At least three scans without a single link frame show the machine keeps scanning and
        // never links.
        ASSERT_TRUE(Eventually([&] { return rig.Log().CountFrames(kDongleScan) >= 3; }));
        EXPECT_FALSE(rig.state->BleLinked.load());
        EXPECT_EQ(rig.Log().CountFrames(kDongleLink), 0);
    }
}

TEST(DeviceBlock, RowsComeFromTheFirstSevenTailPagesAndEcg01WordsAreTurned) {
    std::array<std::uint8_t, kRecordTailSize> tail{};
    for (std::size_t i = 0; i < tail.size(); ++i)
        tail[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    const auto block = DeviceBlockFromTail(tail, false);
    EXPECT_EQ(block[0], tail[0]);
    EXPECT_EQ(block[199], tail[199]);
    // Row 1 of the block starts at tail page 1, skipping the page's last 56 bytes.
    EXPECT_EQ(block[200], tail[256]);
    EXPECT_EQ(block[1399], tail[6 * 256 + 199]);
    EXPECT_EQ(block[1400], tail[6 * 256 + 200]);
    EXPECT_EQ(block[1455], tail[6 * 256 + 255]);
    // Block bytes from 1456 to the end are zero.
    EXPECT_EQ(block[1456], 0);
    EXPECT_EQ(block[1599], 0);
    // With true, bytes are swapped in pairs: block[0] = tail[1], block[1] = tail[0], and
    // block[1401] = tail[1736].
    const auto swapped = DeviceBlockFromTail(tail, true);
    EXPECT_EQ(swapped[0], tail[1]);
    EXPECT_EQ(swapped[1], tail[0]);
    EXPECT_EQ(swapped[1401], tail[6 * 256 + 200]);
}

TEST(Settings, TheWorkerWritesThePostedValuesOnBothRoutes) {
    for (const char* model : {"ECG-02", "BLE:BPM-01"}) {
        SCOPED_TRACE(model);
        DownloadRig rig(model);
        ASSERT_TRUE(rig.Prepare());
        DeviceSettings s;
        s.tachycardia = 150;
        s.bradycardia = 40;
        s.pause = 4;
        s.sensitivity = 2;
        s.keyBeep = 0;
        s.heartBeatBeep = 1;
        s.timeFormat = 1;
        // The comma operator chains these assignments into one statement.
        s.year = 2016, s.month = 6, s.day = 3, s.hour = 7, s.minute = 5, s.second = 0;
        s.identifier = "0000ABCD";
        // −300 as a 16-bit two's-complement value is 0xFED4, sent low byte first as 0xD4, 0xFE in
        // the direct frame.
        s.dcOffset = -300;
        rig.state->SetSettings(s);
        ASSERT_EQ(rig.Run(kCommandWriteSettings), kResultDone);
        const auto log = rig.Log();
        // clockSet is empty until the emulator has received a clock write.
        ASSERT_TRUE(log.clockSet);
        EXPECT_EQ(log.clockSet->year, 2016);
        EXPECT_EQ(log.clockSet->minute, 5);
        const auto& frame = log.frames.back();
        if (rig.dongle) {
            // The dongle frame carries the date with the year as 16 (2016 − 2000) but no
            // thresholds, identifier or DC offset.
            const std::array<std::uint8_t, 9> expected = {16, 6, 3, 7, 5, 0, 0, 1, 1};
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame.begin() + 7));
        } else {
            // The identifier "0000ABCD" goes out as the bytes 00 00 AB CD, after the thresholds
            // and the date.
            const std::array<std::uint8_t, 20> expected = {
                150, 40, 4, 2, 0, 16, 6, 3, 7, 5, 0, 0x00, 0x00, 0xAB, 0xCD, 0xD4, 0xFE, 0, 1, 1};
            EXPECT_EQ(frame[0], 22);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame.begin() + 4));
        }
    }
}

}  // namespace
}  // namespace halvaro::device
