/*
 * Events arrive from a hot-plug monitor, through a socket notifier or a poll timer, or from other
 * threads through presence listeners; each path ends in Deliver on this object's thread. The
 * listeners and the object share a Forwarder. Stop clears its target under the mutex, so a
 * listener that outlives the object posts nothing. Events the handler refuses queue in waiting_,
 * and retryTimer_ offers them again until the queue is empty.
 */
#include "app/device_notifications.h"

#include <QSocketNotifier>
#include <QTimer>

#include <mutex>

namespace halvaro::app {

struct DeviceNotifications::Forwarder {
    std::mutex mutex;  // guards target
    DeviceNotifications* target = nullptr;
};

DeviceNotifications::DeviceNotifications(Handler handler, QObject* parent)
    : QObject(parent), forwarder_(std::make_shared<Forwarder>()), handler_(std::move(handler)) {
    forwarder_->target = this;
    retryTimer_ = new QTimer(this);
    retryTimer_->setInterval(static_cast<int>(kRetryInterval.count()));
    connect(retryTimer_, &QTimer::timeout, this, &DeviceNotifications::OfferAgain);
}

DeviceNotifications::~DeviceNotifications() {
    Stop();
}

void DeviceNotifications::Watch(std::unique_ptr<device::HotplugMonitor> monitor,
                                std::chrono::milliseconds pollInterval) {
    // Watch may be called again: the old notifier or timer goes before the new monitor is taken. A
    // null monitor, or a call after Stop, leaves nothing watched.
    delete notifier_;
    notifier_ = nullptr;
    delete pollTimer_;
    pollTimer_ = nullptr;
    monitor_ = std::move(monitor);
    if (!monitor_ || stopped_) return;
    if (monitor_->fd() >= 0) {
        notifier_ = new QSocketNotifier(monitor_->fd(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &DeviceNotifications::ReadEvents);
    } else {
        pollTimer_ = new QTimer(this);
        pollTimer_->setInterval(static_cast<int>(pollInterval.count()));
        connect(pollTimer_, &QTimer::timeout, this, &DeviceNotifications::ReadEvents);
        pollTimer_->start();
    }
}

std::function<void(bool)> DeviceNotifications::PresenceListener() {
    // Captures the shared Forwarder, not this, so the listener can be called after the object has
    // gone.
    return [forwarder = forwarder_](bool present) {
        std::lock_guard lock(forwarder->mutex);
        DeviceNotifications* target = forwarder->target;
        if (target == nullptr) return;
        // Posted while the lock keeps the target alive; an event still queued
        // when the target goes is dropped with it.
        QMetaObject::invokeMethod(
            target,
            [target, present] {
                target->Deliver(present ? device::DeviceChange::Arrival
                                        : device::DeviceChange::Removal);
            },
            Qt::QueuedConnection);
    };
}

void DeviceNotifications::Stop() {
    {
        // A listener that holds the lock finishes posting first; a call queued before this reaches
        // Deliver, which returns because stopped_ is set.
        std::lock_guard lock(forwarder_->mutex);
        forwarder_->target = nullptr;
    }
    stopped_ = true;
    waiting_.clear();
    retryTimer_->stop();
    if (notifier_) notifier_->setEnabled(false);
    if (pollTimer_) pollTimer_->stop();
}

std::string_view DeviceNotifications::kind() const {
    return monitor_ ? monitor_->kind() : std::string_view();
}

void DeviceNotifications::ReadEvents() {
    if (!monitor_ || stopped_) return;
    for (const device::DeviceChange change : monitor_->ReadEvents()) Deliver(change);
}

void DeviceNotifications::Deliver(device::DeviceChange change) {
    if (stopped_ || !handler_) return;
    // Behind events that wait, an event waits too: they are taken in order.
    if (waiting_.empty() && handler_(change)) return;
    Wait(change);
    retryTimer_->start();
}

void DeviceNotifications::Wait(device::DeviceChange change) {
    if (!waiting_.empty() && waiting_.back() == change) return;  // the same again
    if (waiting_.size() == 2) {
        // x, y and x again come to x.
        waiting_.pop_back();
        return;
    }
    // A new kind joins the queue: [Arrival] and then Removal gives [Arrival, Removal].
    waiting_.push_back(change);
}

void DeviceNotifications::OfferAgain() {
    while (!stopped_ && !waiting_.empty() && handler_(waiting_.front())) waiting_.pop_front();
    // The timer runs only while something waits; Deliver starts it again for the next refusal.
    if (waiting_.empty()) retryTimer_->stop();
}

}  // namespace halvaro::app
