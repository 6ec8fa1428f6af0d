// Device arrival and removal, delivered to the device-change handler on the
// user-interface thread. This object stands where a hidden notification
// window would: it watches a real bridge's hot-plug monitor (the udev
// socket through a QSocketNotifier, or the polling monitor on a timer), or
// hears the emulated bridge's presence listener, and offers each event to the
// handler.
//
// The handler may refuse an event (the device-change handler takes none while
// an earlier one still waits for the worker). A refused event is not lost: it
// waits, and the waiting events are offered again in order every
// kRetryInterval, so that a cable pulled and put back within one worker cycle
// still ends with the monitor closed and opened again. Of the waiting events
// only what changes the outcome is kept: at most a removal and an arrival, in
// the order they came.
#pragma once

#include <QObject>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>

#include "device/hotplug.h"
#include "device/link_state.h"

class QSocketNotifier;
class QTimer;

namespace halvaro::app {

class DeviceNotifications : public QObject {
    Q_OBJECT
public:
    // True when the event was taken.
    using Handler = std::function<bool(device::DeviceChange)>;
    // How often a monitor without a descriptor is polled.
    static constexpr std::chrono::milliseconds kPollInterval{1000};
    static constexpr std::chrono::milliseconds kRetryInterval{50};

    explicit DeviceNotifications(Handler handler, QObject* parent = nullptr);
    ~DeviceNotifications() override;

    // Watches `monitor`: its descriptor when it has one, else a poll every
    // `pollInterval`.
    void Watch(std::unique_ptr<device::HotplugMonitor> monitor,
               std::chrono::milliseconds pollInterval = kPollInterval);
    // A listener for the emulated bridge. It may be called on any thread (the
    // worker's, holding the bridge lock); each call reaches the handler later,
    // on this object's thread. Calls after Stop() are dropped.
    std::function<void(bool present)> PresenceListener();
    // No more events reach the handler.
    void Stop();

    // "udev", "polling", or empty while nothing is watched.
    std::string_view kind() const;
    // A refused event waits to be offered again.
    bool eventWaiting() const { return !waiting_.empty(); }

private:
    void ReadEvents();
    void Deliver(device::DeviceChange change);
    void Wait(device::DeviceChange change);
    void OfferAgain();

    // What a presence listener needs to reach this object safely from
    // another thread, after it may have gone.
    struct Forwarder;
    std::shared_ptr<Forwarder> forwarder_;
    Handler handler_;
    bool stopped_ = false;
    std::unique_ptr<device::HotplugMonitor> monitor_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* pollTimer_ = nullptr;
    std::deque<device::DeviceChange> waiting_;  // at most two, alternating
    QTimer* retryTimer_ = nullptr;
};

}  // namespace halvaro::app
