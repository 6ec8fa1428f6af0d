// USBThread: the device worker. It owns the traffic with the bridge: opens
// and closes it as devices come and go, tells the windows (through
// DeviceLinkState) whether a monitor or a BLE dongle is linked, and runs the
// commands they post, one at a time.
//
// One cycle:
//   1. Device changes. A rescan request closes the handle, opens the first
//      usable bridge and probes it (linked: code 149; not linked: the code
//      stays). A pending arrival opens and probes only when no handle is
//      held (a bridge too busy to tell leaves it pending); a pending removal
//      closes the handle and clears the link flags. Only the event seen at
//      the start is finished: one that comes meanwhile waits for the next
//      cycle. Whenever the handle is closed or a probe fails, the link
//      forgets the monitor (model code, information block).
//   2. On the dongle route: the dongle cycle (one packet within 10 ms, then
//      the mailbox), and the cycle ends.
//   3. Direct route, code 149, nothing pending, information requested: the
//      information read (with the "ECG-02" settings repair).
//   4. Direct route, code 149: the mailbox command.
//   5. Code 150: the result becomes 2; the mailbox keeps its code.
//   6. Any other code: the mailbox is cleared.
// Then it pauses 10 ms on the dongle route, WorkerPollInterval otherwise.
//
// With SetDongleSelfLink, step 2 first links the dongle when no BLE link is
// held (the BLE link window's work, for programs that have none).
//
// The record transfer (mailbox 0x19, and 0x25 on the dongle route) belongs
// to the download (download.h), whose handlers the worker starts with;
// SetTransferHandlers replaces them. A transfer posted without a handler
// fails.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "device/device_link.h"
#include "device/link_state.h"
#include "device/shared_bridge.h"

namespace halvaro::device {

// What a transfer handler works with, on the worker thread.
struct WorkerContext {
    DeviceLink& link;
    DeviceLinkState& state;
    std::stop_token stop;
    // The dongle route's record count of the last 0x26 (0 before).
    int dongleRecordCount = 0;
    // The post being run. A window may give up and post the same code again
    // meanwhile; only this post is ended.
    CommandTicket command{};
};

// Runs one mailbox command. It ends the command itself, with
// state.CompleteCommand(context.command, result) (or CompleteCommand(code,
// result), which ends the same post), and reports a running download with
// state.SetCommandResultOf(context.command, 5). Each request and its reply
// run inside a SharedBridge::Exchange.
using TransferHandler = std::function<void(WorkerContext&)>;

struct TransferHandlers {
    TransferHandler directDownload{};  // 0x19, direct route
    TransferHandler dongleHeaders{};   // 0x25, dongle route
    TransferHandler dongleDownload{};  // 0x19, dongle route
};

class USBThread {
public:
    USBThread(std::shared_ptr<DeviceLinkState> state, std::shared_ptr<SharedBridge> bridge);
    ~USBThread();
    USBThread(const USBThread&) = delete;
    USBThread& operator=(const USBThread&) = delete;

    // Before Start.
    void SetTransferHandlers(TransferHandlers handlers);
    void SetWallClock(std::function<CivilTime()> now);
    // For programs without the BLE link window (the demo mode): on the dongle
    // route the worker links the dongle to a monitor itself (scan, link to the
    // "5C" device, open the data channel) whenever no BLE link is held,
    // trying again after kDongleRelinkPause when that fails.
    void SetDongleSelfLink(bool on);
    static constexpr std::chrono::milliseconds kDongleRelinkPause{3000};
    // Runs on the worker's thread after every cycle, holding nothing: where
    // programs without a window run the BLE link state machine
    // (BleLinkRunner), in step with the worker and its clock.
    void SetIdleHook(std::function<void()> hook);

    void Start();
    bool running() const { return thread_.joinable(); }

    // The program's close: stops the worker, sends TerminateLink, and waits
    // for the worker at most `budget` in all. A worker stuck in a bridge call
    // is left to end on its own (it owns what it uses). True when it ended.
    bool Close(std::chrono::milliseconds budget = std::chrono::milliseconds(1000));
    // Stops and waits at most `budget`, without the terminate write.
    bool Shutdown(std::chrono::milliseconds budget = std::chrono::milliseconds(1000));

private:
    struct Worker;
    std::shared_ptr<Worker> worker_;
    std::jthread thread_;
};

}  // namespace halvaro::device
