#include "device/usb_thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include "device/download.h"

namespace halvaro::device {

// Everything the thread uses, shared with it, so that a worker left behind
// at close still finds it alive.
struct USBThread::Worker {
    std::shared_ptr<DeviceLinkState> state;
    std::shared_ptr<SharedBridge> bridge;
    TransferHandlers handlers;
    std::function<CivilTime()> wallClock = LocalNow;
    bool dongleSelfLink = false;
    std::function<void()> idleHook;
    TimePoint nextDongleLink{};  // worker only

    std::mutex doneMutex;  // guards done
    std::condition_variable doneCv;
    bool done = false;

    void Run(std::stop_token stop);
    void Cycle(DeviceLink& link, WorkerContext& context);
    bool OpenFirstBridge();
    std::optional<bool> HandleHeld();
    bool IdleAndLinked() const;
    bool CloseHandle(DeviceLink& link);
    void Unlink();
    void LinkDongle(DeviceLink& link);
    void RunMailbox(DeviceLink& link, WorkerContext& context, bool dongle);
    void CheckTransfers(const DeviceLink& link);
};

USBThread::USBThread(std::shared_ptr<DeviceLinkState> state, std::shared_ptr<SharedBridge> bridge)
    : worker_(std::make_shared<Worker>()) {
    worker_->state = std::move(state);
    worker_->bridge = std::move(bridge);
    worker_->handlers = DownloadHandlers();
}

USBThread::~USBThread() {
    Shutdown();
}

void USBThread::SetTransferHandlers(TransferHandlers handlers) {
    worker_->handlers = std::move(handlers);
}

void USBThread::SetWallClock(std::function<CivilTime()> now) {
    worker_->wallClock = std::move(now);
}

void USBThread::SetDongleSelfLink(bool on) {
    worker_->dongleSelfLink = on;
}

void USBThread::SetIdleHook(std::function<void()> hook) {
    worker_->idleHook = std::move(hook);
}

void USBThread::Start() {
    if (thread_.joinable()) return;
    thread_ = std::jthread([worker = worker_](std::stop_token stop) { worker->Run(stop); });
}

bool USBThread::Shutdown(std::chrono::milliseconds budget) {
    if (!thread_.joinable()) return true;
    thread_.request_stop();
    bool done;
    {
        std::unique_lock lock(worker_->doneMutex);
        done = worker_->doneCv.wait_for(lock, budget, [&] { return worker_->done; });
    }
    if (done)
        thread_.join();
    else
        thread_.detach();
    return done;
}

bool USBThread::Close(std::chrono::milliseconds budget) {
    const auto start = std::chrono::steady_clock::now();
    // Stopping first frees the bridge within one read slice, so the
    // terminate write does not queue behind a long read.
    if (thread_.joinable()) thread_.request_stop();
    const auto half = budget / 2;
    const auto frame = DongleCommandFrame(kDongleTerminate);
    worker_->bridge->Write(frame, 1000,
                           std::chrono::duration_cast<std::chrono::milliseconds>(half));
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    return Shutdown(std::max(budget - spent, std::chrono::milliseconds(0)));
}

void USBThread::Worker::Run(std::stop_token stop) {
    // A lower priority than the windows' thread.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 5);
    DeviceLink link(*bridge, *state, stop);
    link.SetWallClock(wallClock);
    WorkerContext context{link, *state, stop, 0};
    while (!stop.stop_requested()) {
        // On virtual time nothing moves while a linked worker waits for a
        // post: what the monitor does next (a fall back to the normal speed,
        // a link dropped after a while) must not depend on how long the
        // poster takes in real time, or a run could not be repeated.
        if (bridge->clock().Virtual() && IdleAndLinked()) {
            state->WaitForChange(std::chrono::milliseconds(2));
            continue;
        }
        Cycle(link, context);
        if (idleHook) idleHook();
        const int pause =
            state->BleMode.load() ? 10 : std::max(1, state->WorkerPollInterval.load());
        bridge->clock().SleepFor(std::chrono::milliseconds(pause), stop);
    }
    // The handle stays open at the end, but what was read from the monitor
    // is not taken for a later link's.
    link.ForgetMonitor();
    {
        std::lock_guard lock(doneMutex);
        done = true;
    }
    doneCv.notify_all();
}

bool USBThread::Worker::IdleAndLinked() const {
    const DeviceLinkState& s = *state;
    return s.CommandMailbox() == kCommandNone && !s.DeviceChangePending() &&
           !s.RescanRequest.load() && s.UsbLinked.load() && s.DeviceInfoRequest.load() != 1 &&
           (!s.BleMode.load() || (s.BleLinked.load() && s.BleLinkState.load() == 1));
}

std::optional<bool> USBThread::Worker::HandleHeld() {
    // nullopt when the bridge stayed busy: not known this time.
    return bridge->WithLock([](Bridge& b) { return b.IsOpened() == kBridgeOk; });
}

bool USBThread::Worker::CloseHandle(DeviceLink& link) {
    link.ForgetMonitor();
    return bridge
        ->WithLock([](Bridge& b) {
            if (b.IsOpened() == kBridgeOk || b.status() != kBridgeNotOpen) b.Close();
        })
        .has_value();
}

bool USBThread::Worker::OpenFirstBridge() {
    return bridge
        ->WithLock([](Bridge& b) {
            std::uint32_t count = 0;
            if (b.CountBridges(count) != kBridgeOk) return false;
            for (std::uint32_t i = 0; i < count; ++i) {
                std::string text;
                if (b.DescriptiveString(i, text) != kBridgeOk) continue;
                if (b.IsOpened() == kBridgeOk) continue;
                return b.Open(i) == kBridgeOk;
            }
            return false;
        })
        .value_or(false);
}

void USBThread::Worker::Unlink() {
    state->UsbLinked.store(false);
    state->BleLinked.store(false);
    state->BleLinkState.store(0);
}

void USBThread::Worker::Cycle(DeviceLink& link, WorkerContext& context) {
    DeviceLinkState& s = *state;

    // 1. Device changes. An event is finished only as it was seen at the
    // start: one the handler takes meanwhile (a rescan takes seconds) stays
    // pending for the next cycle.
    if (s.RescanRequest.load()) {
        const auto seen = s.DeviceChangeNow();
        CloseHandle(link);
        const bool linked = OpenFirstBridge() && link.Probe() != ProbeResult::Failed;
        s.RescanRequest.store(false);
        if (linked) {
            // The code goes out before the flag: whoever sees the monitor
            // linked also sees code 149.
            s.FinishDeviceChange(seen, kDeviceArrived);
            s.UsbLinked.store(true);
        } else {
            // The device-change code stays as it was.
            Unlink();
            CloseHandle(link);
            s.FinishDeviceChange(seen);
        }
    } else if (const auto change = s.DeviceChangeNow(); change.pending) {
        if (change.code == kDeviceArrived) {
            // A bridge too busy to tell leaves the arrival for the next cycle.
            if (const auto held = HandleHeld()) {
                if (!*held) {
                    if (OpenFirstBridge() && link.Probe() != ProbeResult::Failed)
                        s.UsbLinked.store(true);
                    else
                        CloseHandle(link);
                }
                s.FinishDeviceChange(change);
            }
        } else if (change.code == kDeviceRemoved) {
            Unlink();
            if (CloseHandle(link)) s.FinishDeviceChange(change);
        } else {
            s.FinishDeviceChange(change);
        }
    }
    if (context.stop.stop_requested()) return;

    const auto change = s.DeviceChangeNow();
    // 2. The dongle route.
    if (s.BleMode.load()) {
        if (change.code == kDeviceArrived) {
            if (dongleSelfLink && !s.BleLinked.load()) LinkDongle(link);
            link.DongleCycleRead();
            RunMailbox(link, context, true);
        } else if (change.code == kDeviceRemoved) {
            s.SetCommandResult(kResultFailed);
        } else {
            s.ClearCommandMailbox();
        }
        CheckTransfers(link);
        return;
    }
    // 3. The information after an arrival.
    if (change.code == kDeviceArrived && !change.pending && s.DeviceInfoRequest.load() == 1) {
        if (link.ReadInformation()) link.RepairSettingsIfNeeded();
        s.DeviceInfoRequest.store(2);
    }
    // 4 to 6. The mailbox.
    if (change.code == kDeviceArrived)
        RunMailbox(link, context, false);
    else if (change.code == kDeviceRemoved)
        s.SetCommandResult(kResultFailed);
    else
        s.ClearCommandMailbox();
    CheckTransfers(link);
}

void USBThread::Worker::LinkDongle(DeviceLink& link) {
    Clock& clock = bridge->clock();
    if (clock.Now() < nextDongleLink) return;
    if (!link.ConnectDongle()) nextDongleLink = clock.Now() + kDongleRelinkPause;
}

void USBThread::Worker::RunMailbox(DeviceLink& link, WorkerContext& context, bool dongle) {
    DeviceLinkState& s = *state;
    // Only this post is ended, whatever a window does with the mailbox
    // while it runs.
    const CommandTicket ticket = s.TakeCommand();
    const std::uint8_t code = ticket.code;
    if (code == kCommandNone) return;
    context.command = ticket;
    const auto finish = [&](bool ok) {
        s.CompleteCommand(ticket, ok ? kResultDone : kResultFailed);
    };
    const auto transfer = [&](const TransferHandler& handler) {
        if (handler)
            handler(context);
        else
            finish(false);
    };
    switch (code) {
        case kCommandInformation:
            if (dongle) {
                finish(link.ReadDongleInformation());
            } else {
                const bool ok = link.ReadInformation();
                if (ok) link.RepairSettingsIfNeeded();
                finish(ok);
            }
            break;
        case kCommandDownload:
            transfer(dongle ? handlers.dongleDownload : handlers.directDownload);
            break;
        case kCommandErase:
            finish(EraseAfterVerifiedDownload(link, s));
            break;
        case kCommandWriteSettings:
            finish(link.WriteSettings(s.Settings()));
            break;
        case kCommandRecordCounts:
            if (dongle) {
                const auto count = link.ReadDongleRecordCounts();
                context.dongleRecordCount = count.value_or(0);
                finish(count.has_value());
            } else {
                finish(false);  // not a command of this route
            }
            break;
        case kCommandRecordHeaders:
            if (dongle)
                transfer(handlers.dongleHeaders);
            else
                finish(false);
            break;
        default:
            // An unknown code is dropped; its poster hears so at once rather
            // than waiting out its bound.
            finish(false);
            break;
    }
}

void USBThread::Worker::CheckTransfers(const DeviceLink& link) {
    // A transfer that failed outright means the bridge is gone or broken,
    // even when no removal was reported (one that comes while an arrival is
    // still pending is dropped): look for it again on the next cycle.
    const int last = link.lastTransferStatus();
    if ((last == kBridgeIoError || last == kBridgeNotOpen) && state->UsbLinked.load())
        state->RescanRequest.store(true);
}

}  // namespace halvaro::device
