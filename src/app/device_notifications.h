// Device arrival and removal, delivered to the device-change handler on the
// user-interface thread. This object stands where a hidden notification
// window would: it watches a real bridge's hot-plug monitor (the udev
// socket through a QSocketNotifier, or the polling monitor on a timer), or
// hears the emulated bridge's presence listener, and calls the handler once
// per event. The handler decides what an event means (an event that comes
// while an earlier one still waits for the worker is dropped there).
#pragma once

#include <QObject>

#include <chrono>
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
    using Handler = std::function<void(device::DeviceChange)>;
    // How often a monitor without a descriptor is polled.
    static constexpr std::chrono::milliseconds kPollInterval{1000};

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

private:
    void ReadEvents();
    void Deliver(device::DeviceChange change);

    // What a presence listener needs to reach this object safely from
    // another thread, after it may have gone.
    struct Forwarder;
    std::shared_ptr<Forwarder> forwarder_;
    Handler handler_;
    bool stopped_ = false;
    std::unique_ptr<device::HotplugMonitor> monitor_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* pollTimer_ = nullptr;
};

}  // namespace halvaro::app
