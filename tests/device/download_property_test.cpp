// Random fault schedules against the download, on virtual time: whatever
// goes wrong on the line or in the monitor, no record is lost, none is on
// disk twice, and the monitor is erased only when every record is verified.
//
// Each run takes one of the seven models and routes, injects one to three
// faults at random places, downloads, erases where asked, and then
// downloads once more without faults. After every run:
//   - every file below the user's folder is byte for byte a record the
//     monitor held, and no record is there twice;
//   - a download reported as complete has every record on disk; one that is
//     not names what went wrong and counts the missing records;
//   - the erase happened only when every record was on disk;
//   - the clean download leaves every record on disk exactly once.
//
// The runs are single-threaded on a virtual clock, so a seed replays a run
// exactly. HALVARO_DOWNLOAD_RUNS and HALVARO_DOWNLOAD_SEED change the number
// of runs and the seed (`make test-downloads` runs a larger set).
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <random>

#include <unistd.h>

#include "device/device_fixtures.h"
#include "device/download.h"
#include "records/record_file.h"
#include "support/temp_dir.h"

namespace halvaro::device {
namespace {

namespace fs = std::filesystem;
using emulator::FaultPlan;
using emulator::StoredRecord;

constexpr const char* kModels[] = {"ECG-01",     "ECG-02",     "BPM-01",    "BPM-02",
                                   "BLE:ECG-02", "BLE:BPM-01", "BLE:BPM-02"};

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return std::strtoull(text, nullptr, 10);
}

// A few short records of the model, in both areas where it has two: the
// protocol is the same as for full-length ones, the run is quicker.
std::vector<StoredRecord> ShortRecords(const std::string& model) {
    emulator::RecordSetSpec spec;
    spec.model = model;
    spec.deviceId = 0x5C0A13E2;
    spec.reference = {2024, 5, 20, 12, 0, 0};
    auto all = emulator::MakeStoredRecords(spec);
    std::vector<StoredRecord> area0, area1;
    for (auto& r : all) (r.area == 0 ? area0 : area1).push_back(r);
    std::vector<StoredRecord> kept(area0.begin(),
                                   area0.begin() + std::min<std::ptrdiff_t>(3, std::ssize(area0)));
    kept.insert(kept.end(), area1.begin(),
                area1.begin() + std::min<std::ptrdiff_t>(2, std::ssize(area1)));
    for (auto& r : kept) r.samples.resize(std::min<std::size_t>(r.samples.size(), 256));
    emulator::NumberRecords(kept);
    return kept;
}

std::vector<std::uint8_t> ExpectedFile(const StoredRecord& r, bool bcd) {
    records::RecordContent c;
    c.measurementHeader = r.header;
    c.samples = r.samples;
    c.bcdDate = bcd;
    for (std::size_t row = 0; row < 7; ++row)
        std::copy_n(r.tail.begin() + static_cast<std::ptrdiff_t>(row * 256), 200,
                    c.deviceBlock.begin() + static_cast<std::ptrdiff_t>(row * 200));
    std::copy_n(r.tail.begin() + 6 * 256 + 200, 56, c.deviceBlock.begin() + 1400);
    return records::BuildRecordFile(c);
}

// The monitor and the program's side of the link, on one thread.
struct Rig {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    EmulatedBridge* emulator = nullptr;
    std::shared_ptr<SharedBridge> bridge;
    DeviceLinkState state;
    std::unique_ptr<DeviceLink> link;
    bool dongle = false;
    int dongleCount = 0;

    Rig(const std::string& model, std::vector<StoredRecord> records, const fs::path& data) {
        auto options = testing::Options(model);
        options.records = std::move(records);
        dongle = options.viaDongle;
        auto b = std::make_unique<EmulatedBridge>(std::move(options), clock);
        emulator = b.get();
        bridge = std::make_shared<SharedBridge>(std::move(b), clock);
        state.ApplyStartupValues();
        DownloadTarget target;
        target.dataFolder = data;
        target.userFolderName = "Ann Lee";
        state.SetTarget(target);
        link = std::make_unique<DeviceLink>(*bridge, state);
    }

    // Opens, probes, links the dongle, reads what the monitor holds; the
    // step that failed, or nothing.
    std::optional<std::string> Connect() {
        const bool open = *bridge->WithLock([](Bridge& b) {
            if (b.IsOpened() == kBridgeOk) return true;
            std::uint32_t n = 0;
            return b.CountBridges(n) == kBridgeOk && n == 1 && b.Open(0) == kBridgeOk;
        });
        if (!open) return "open";
        if (link->Probe() == ProbeResult::Failed) return "probe";
        if (dongle) {
            // The worker reads the dongle between commands: what came late
            // is taken then, as it would be.
            for (int i = 0; i < 800; ++i) link->DongleCycleRead();
            if (!state.BleLinked.load() && !link->ConnectDongle()) return "link";
            if (!link->ReadDongleInformation()) return "information";
            const auto count = link->ReadDongleRecordCounts();
            if (!count) return "counts";
            dongleCount = *count;
            return std::nullopt;
        }
        if (!link->ReadInformation()) return "information";
        return std::nullopt;
    }

    std::uint8_t Run(std::uint8_t code, const TransferHandler& handler) {
        const auto ticket = state.Post(code);
        if (!ticket) return 0;
        WorkerContext context{*link, state, {}, dongleCount, state.TakeCommand()};
        handler(context);
        return state.CommandResult();
    }
    std::uint8_t Download() {
        if (dongle) {
            const std::uint8_t headers = Run(kCommandRecordHeaders, RunDongleHeaders);
            if (headers != kResultDone) return headers;
            return Run(kCommandDownload, RunDongleDownload);
        }
        return Run(kCommandDownload, RunDirectDownload);
    }
    bool Erase() {
        const auto ticket = state.Post(kCommandErase);
        state.TakeCommand();
        const bool erased = EraseAfterVerifiedDownload(*link, state);
        state.CompleteCommand(*ticket, erased ? kResultDone : kResultFailed);
        return erased;
    }
    std::size_t Held() {
        return emulator->Inspect([](auto& m) { return m.records().size(); });
    }
};

struct Counts {
    int runs = 0, faults = 0, records = 0, savedFirst = 0, completeFirst = 0, erased = 0, lost = 0;
    std::map<std::string, int> byKind;
};

// One to three faults the route can meet, at random places.
FaultPlan RandomFaults(std::mt19937& random, bool dongle, int records, Counts& counts,
                       std::string& described) {
    FaultPlan plan;
    plan.seed = random();
    const auto pick = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    const int n = pick(1, 3);
    // Requests: direct route one a record; behind the dongle a header and
    // a few pages a record.
    const int requests = dongle ? records * 6 : records + 2;
    for (int i = 0; i < n; ++i) {
        std::string kind;
        switch (pick(0, 9)) {
            case 0:
                kind = "lost-request";
                plan.lostRequest = pick(1, requests);
                break;
            case 1:
                kind = "pause-before-request";
                plan.pauseBeforeRequest = {pick(1, requests),
                                           std::chrono::milliseconds(pick(100, 7000))};
                break;
            case 2:
                kind = "late-reply";
                plan.lateReply = {pick(1, requests), std::chrono::milliseconds(pick(100, 7000))};
                break;
            case 3:
                kind = dongle ? "drop-packet" : "bad-checksum";
                if (dongle)
                    plan.dropPacketOnce = pick(0, 15);
                else
                    plan.badChecksumOnceForRecord = pick(0, records - 1);
                break;
            case 4:
                kind = "disconnect";
                plan.disconnectAfterBytes = static_cast<std::uint64_t>(pick(0, records * 4000));
                break;
            case 5:
                kind = dongle ? "swap-packet" : "bad-checksum";
                if (dongle)
                    plan.swapPacketOnce = pick(0, 14);
                else
                    plan.badChecksumOnceForRecord = pick(0, records - 1);
                break;
            case 6:
                kind = "over-count";
                plan.overCount = pick(1, 2);
                break;
            case 7:
                kind = "same-second";
                plan.sameSecond = true;
                break;
            case 8:
                kind = "split-replies";
                plan.splitReplies = true;
                break;
            default:
                kind = dongle ? "drop-link" : "lost-request";
                if (dongle)
                    plan.dropLinkAfter = std::chrono::milliseconds(pick(0, 3000));
                else
                    plan.lostRequest = pick(1, requests);
                break;
        }
        ++counts.faults;
        ++counts.byKind[kind];
        described += " " + kind;
    }
    return plan;
}

// How many times each record's bytes are on disk; false on any file that
// is no record of the monitor (or a temporary left behind).
bool Census(const fs::path& folder, const std::vector<std::vector<std::uint8_t>>& expected,
            std::vector<int>& copies, std::string& stray) {
    copies.assign(expected.size(), 0);
    if (!fs::exists(folder)) return true;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        const auto bytes = testing::FileBytes(e.path());
        const auto at = std::find(expected.begin(), expected.end(), bytes);
        if (at == expected.end()) {
            stray = e.path().string();
            return false;
        }
        ++copies[static_cast<std::size_t>(at - expected.begin())];
    }
    return true;
}

fs::path ScratchBase() {
    // Thousands of small files: a memory-backed folder where there is one.
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path();
}

TEST(DownloadProperty, NoRecordIsLostOrSavedTwiceAndOnlyVerifiedDownloadsAreErased) {
    const std::uint64_t runs = EnvNumber("HALVARO_DOWNLOAD_RUNS", 2100);
    const auto seed = static_cast<std::uint32_t>(EnvNumber("HALVARO_DOWNLOAD_SEED", 23230523));
    std::cout << "download property: seed " << seed << ", " << runs
              << " runs (HALVARO_DOWNLOAD_SEED / HALVARO_DOWNLOAD_RUNS replay or widen it)\n";
    std::mt19937 random(seed);
    Counts counts;
    std::map<std::string, std::vector<StoredRecord>> recordsOf;
    for (const char* model : kModels) {
        const std::string plain = std::string(model).substr(std::string(model).rfind(':') + 1);
        if (!recordsOf.count(plain)) recordsOf[plain] = ShortRecords(plain);
    }
    std::string base = (ScratchBase() / "halvaro-download-property-XXXXXX").string();
    ASSERT_NE(::mkdtemp(base.data()), nullptr);

    for (std::uint64_t run = 0; run < runs; ++run) {
        const std::string model = kModels[run % std::size(kModels)];
        const std::string plain = model.substr(model.rfind(':') + 1);
        const bool bcd = plain == "ECG-01";
        const fs::path data = fs::path(base) / ("run" + std::to_string(run)) / "DATA";
        Rig rig(model, recordsOf[plain], data);
        std::string described;
        const int heldAtStart = static_cast<int>(recordsOf[plain].size());
        const FaultPlan plan = RandomFaults(random, rig.dongle, heldAtStart, counts, described);
        const bool askErase = random() % 2 == 0;
        // The faults that change what the monitor holds apply from the start.
        rig.emulator->SetFaults(plan);
        const auto held = rig.emulator->Inspect([](auto& m) { return m.records(); });
        std::vector<std::vector<std::uint8_t>> expected;
        for (const auto& r : held) expected.push_back(ExpectedFile(r, bcd));
        SCOPED_TRACE("run " + std::to_string(run) + " " + model + ":" + described +
                     (askErase ? ", erase" : ""));
        ++counts.runs;
        counts.records += static_cast<int>(held.size());
        const fs::path user = data / "Ann Lee";

        bool erased = false;
        if (!rig.Connect()) {
            const std::uint8_t result = rig.Download();
            const DownloadReport report = rig.state.LastDownloadReport();
            std::vector<int> copies;
            std::string stray;
            ASSERT_TRUE(Census(user, expected, copies, stray)) << "not a record: " << stray;
            const int onDisk = static_cast<int>(
                std::count_if(copies.begin(), copies.end(), [](int c) { return c > 0; }));
            for (int c : copies) ASSERT_LE(c, 1) << "a record is on disk twice";
            counts.savedFirst += onDisk;
            if (result == kResultDone) {
                ++counts.completeFirst;
                ASSERT_TRUE(report.complete()) << report.reason;
                ASSERT_EQ(onDisk, static_cast<int>(held.size())) << "complete, yet records missing";
            } else {
                ASSERT_FALSE(report.complete());
                ASSERT_FALSE(report.reason.empty());
                // Every record not on disk is counted as not saved.
                const int missing = static_cast<int>(held.size()) - onDisk;
                if (rig.state.LastDownloadReport().recordCount > 0) {
                    ASSERT_GE(report.recordsMissing(), missing) << report.reason;
                }
            }
            if (askErase) {
                erased = rig.Erase();
                if (erased) {
                    ++counts.erased;
                    ASSERT_EQ(result, kResultDone);
                    ASSERT_EQ(onDisk, static_cast<int>(held.size()))
                        << "erased with records missing";
                    ASSERT_EQ(rig.Held(), 0u);
                } else {
                    ASSERT_TRUE(result != kResultDone || !rig.emulator->plugged() ||
                                rig.Held() == held.size());
                }
            }
        }

        // The same monitor again, without faults: everything it still holds
        // arrives, and nothing already saved is saved again.
        rig.emulator->SetFaults(FaultPlan{});
        // Unplugged and plugged in again, as the worker sees a removal and
        // an arrival: a fresh line, whatever the faults left on it.
        rig.emulator->Unplug();
        rig.link->ForgetMonitor();
        rig.state.BleLinked.store(false);
        rig.state.BleLinkState.store(0);
        rig.emulator->Plug();
        const auto failed = rig.Connect();
        ASSERT_FALSE(failed) << *failed << rig.emulator->Inspect([](auto& m) {
            std::string t = " linked " + std::to_string(m.dongleLinked()) + " open " +
                            std::to_string(m.dongleChannelOpen()) + " frames";
            const auto& f = m.log().frames;
            for (std::size_t i = f.size() > 12 ? f.size() - 12 : 0; i < f.size(); ++i)
                t += " " + std::to_string(f[i][1]) + "/" + std::to_string(f[i][5]) + "/" +
                     std::to_string(f[i][6]);
            return t;
        });
        if (!erased) {
            ASSERT_EQ(rig.Download(), kResultDone) << rig.state.LastDownloadReport().reason;
        }
        std::vector<int> copies;
        std::string stray;
        ASSERT_TRUE(Census(user, expected, copies, stray)) << "not a record: " << stray;
        counts.lost += static_cast<int>(std::count(copies.begin(), copies.end(), 0));
        for (std::size_t i = 0; i < copies.size(); ++i) {
            ASSERT_EQ(copies[i], 1) << "record " << i << " on disk " << copies[i] << " times";
        }
        fs::remove_all(fs::path(base) / ("run" + std::to_string(run)));
    }
    fs::remove_all(base);

    std::cout << "download property: " << counts.runs << " runs, " << counts.faults
              << " faults injected, " << counts.records << " records held, " << counts.savedFirst
              << " saved by the faulty downloads (" << counts.completeFirst << " complete), "
              << counts.erased << " erases, " << counts.lost << " records lost\n  faults:";
    for (const auto& [kind, n] : counts.byKind) std::cout << " " << kind << " " << n;
    std::cout << "\n";
    EXPECT_EQ(counts.lost, 0);
}

}  // namespace
}  // namespace halvaro::device
