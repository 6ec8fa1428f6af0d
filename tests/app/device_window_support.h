// Helpers for the device windows' tests: an information block built field by
// field, and a stand-in for the device worker that the test scripts, driven
// by the event loop the windows pump while they wait.
#pragma once

#include <QListWidget>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_info.h"
#include "device/link_state.h"
#include "util/bytes.h"

namespace halvaro::testing {

// The fields a window reads, in the layout of "BPM-01", "BPM-02" and
// "ECG-02" (converted byte order).
struct InfoFields {
    std::string_view model = "ECG-02";
    std::uint32_t deviceId = 0x0012ABCD;
    std::uint32_t secondId = 0x00000042;
    std::uint16_t firmware = 12000;
    std::uint16_t area0Count = 3, area1Count = 0;
    std::uint32_t area0Bytes = 3 * 17408, area1Bytes = 0;
    std::uint8_t tachycardia = 120, bradycardia = 50, pause = 3, sensitivity = 0;
    std::uint8_t keyBeep = 1, heartBeatBeep = 0, timeFormat = 1;
    std::int16_t dcOffset = -12;
};

inline device::InfoBlock MakeInfoBlock(const InfoFields& f) {
    namespace info = device::info;
    device::InfoBlock b{};
    const std::string_view tag = f.model.substr(0, 3) == "BPM" ? "BPM" : "ECG";
    for (std::size_t i = 0; i < 3; ++i) b[info::kTag + i] = static_cast<std::uint8_t>(tag[i]);
    for (std::size_t i = 0; i < f.model.size(); ++i)
        b[info::kModel + i] = static_cast<std::uint8_t>(f.model[i]);
    WriteU16LE(b, info::kFirmware, f.firmware);
    WriteU16LE(b, info::kArea0Count, f.area0Count);
    WriteU16LE(b, info::kArea1Count, f.area1Count);
    WriteU32LE(b, info::kArea0Bytes, f.area0Bytes);
    WriteU32LE(b, info::kArea1Bytes, f.area1Bytes);
    WriteU32LE(b, info::kDeviceId, f.deviceId);
    WriteU32LE(b, info::kSecondId, f.secondId);
    b[info::kKeyBeep] = f.keyBeep;
    b[info::kHeartBeep] = f.heartBeatBeep;
    b[info::kLimits + 0] = f.tachycardia;
    b[info::kLimits + 1] = f.bradycardia;
    b[info::kLimits + 2] = f.pause;
    b[info::kLimits + 3] = f.sensitivity;
    WriteU16LE(b, info::kDcOffset, static_cast<std::uint16_t>(f.dcOffset));
    b[info::kTimeFormat] = f.timeFormat;
    return b;
}

inline int ModelCodeOf(std::string_view model) {
    for (std::size_t i = 0; i < device::kModelNames.size(); ++i)
        if (device::kModelNames[i] == model) return static_cast<int>(i);
    return device::kInitialModelCode;
}

inline void SetInformation(device::DeviceLinkState& state, const InfoFields& f) {
    state.SetDeviceInfoBlock(MakeInfoBlock(f));
    state.ModelCode.store(ModelCodeOf(f.model));
}

// Plays the worker: every few milliseconds, while the mailbox holds a code
// with a handler, runs that handler once. A handler returns the result that
// ends the command (the mailbox is then cleared), or nothing while it runs.
class ScriptedWorker {
public:
    using Handler = std::function<std::optional<std::uint8_t>(device::DeviceLinkState&)>;

    explicit ScriptedWorker(device::DeviceLinkState& state) : state_(state) {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }

    ScriptedWorker& on(std::uint8_t code, Handler handler) {
        handlers_[code] = std::move(handler);
        return *this;
    }
    // A command that ends at once with `result`.
    ScriptedWorker& answer(std::uint8_t code, std::uint8_t result) {
        return on(code, [result](device::DeviceLinkState&) { return result; });
    }

    // Every code taken, in order (once per post).
    const std::vector<std::uint8_t>& taken() const { return taken_; }

private:
    void Tick() {
        const std::uint8_t code = state_.CommandMailbox();
        if (code == 0) {
            running_ = 0;
            return;
        }
        const auto handler = handlers_.find(code);
        if (handler == handlers_.end()) return;
        if (running_ != code) {
            running_ = code;
            taken_.push_back(code);
        }
        if (const auto result = handler->second(state_)) {
            state_.CompleteCommand(code, *result);
            running_ = 0;
        }
    }

    device::DeviceLinkState& state_;
    std::map<std::uint8_t, Handler> handlers_;
    std::vector<std::uint8_t> taken_;
    std::uint8_t running_ = 0;
    QTimer timer_;
};

// The file text of record k in a scripted download.
inline QString FileText(int record) {
    return QStringLiteral("FileName : Ada Lovelace/ECG/201703/09/1015%1.edf")
        .arg(record, 2, 10, QChar('0'));
}

// The worker's side of a download of `count` records: each record is
// published (number first, then its texts) and the next one follows once
// the window shows the row of this one, so the test never depends on how
// fast either side runs. `onShown(k)` runs when record k's row is shown.
inline ScriptedWorker::Handler DownloadOf(int count, const QListWidget* rows, int notSaved = 0,
                                          std::function<void(int)> onShown = {}) {
    auto record = std::make_shared<int>(0);
    auto report = std::make_shared<device::DownloadReport>();
    return [=](device::DeviceLinkState& s) -> std::optional<std::uint8_t> {
        if (s.CommandResult() == device::kResultCancelled) return std::nullopt;
        if (*record == 0) {
            s.SetCommandResult(device::kResultDownloading);
            *report = {};
            report->recordCount = count;
        }
        if (*record > 0) {
            const QListWidgetItem* row = rows->item(*record - 1);
            if (row == nullptr || row->text() != FileText(*record)) return std::nullopt;
            if (onShown) onShown(*record);
            if (s.CommandResult() == device::kResultCancelled) return std::nullopt;
        }
        if (*record == count) {
            report->recordsNotSaved = notSaved;
            report->finished = true;
            if (notSaved > 0) {
                report->reason = "the disk is full";
                report->problem = device::DownloadProblem::SaveFailed;
            }
            s.SetDownloadReport(*report);
            return notSaved > 0 ? device::kResultFailed : device::kResultDone;
        }
        ++*record;
        // The first records are saved; the last `notSaved` are not.
        if (*record <= count - notSaved) {
            ++report->recordsSaved;
            report->checks.push_back({{}, 0, 0, *record});
            s.SetDownloadReport(*report);
        }
        s.CurrentRecordNumber.store(*record);
        s.SetCurrentFileText(FileText(*record).toStdString());
        s.SetProgressText("File: " + std::to_string(*record) + " / " + std::to_string(count) +
                          "     Size: 15360 Byte(s)");
        s.ProgressPercent.store(100);
        return std::nullopt;
    };
}

}  // namespace halvaro::testing
