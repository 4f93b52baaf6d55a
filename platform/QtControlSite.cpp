/*
 * Adapts Qt's per-object timers and the UI-thread post queue to the control-site interface, and
 * forwards the property page and about box to whichever control windows service is installed. Each
 * caller-chosen timer id maps to one Qt timer id and its tick in timers_, and timerEvent finds the
 * entry by its Qt id to run it.
 */
#include "platform/QtControlSite.h"
#include "platform/UiPost.h"

#include "platform/Services.h"

#include <QTimerEvent>

namespace platform {

QtControlSite::QtControlSite(QObject* parent) : QObject(parent) {}

QtControlSite::~QtControlSite() {
    for (auto& [id, t] : timers_)
        killTimer(t.qtId);
}

void QtControlSite::Post(std::function<void()> fn) {
    // Queued to this object's thread; dropped if the site is gone by then.
    PostToUiThread(this, std::move(fn));
}

void QtControlSite::SetTimer(unsigned id, unsigned milliseconds, std::function<void()> tick) {
    // Resetting an id first kills its old Qt timer, so one id never has two timers: SetTimer(5,
    // 100) followed by SetTimer(5, 250) leaves only the 250 ms timer running.
    KillTimer(id);
    const int qtId = startTimer(static_cast<int>(milliseconds), Qt::PreciseTimer);
    timers_[id] = Timer{qtId, std::move(tick)};
}

void QtControlSite::KillTimer(unsigned id) {
    if (auto it = timers_.find(id); it != timers_.end()) {
        killTimer(it->second.qtId);
        timers_.erase(it);
    }
}

bool QtControlSite::ShowPropertyPage(const std::string& caption,
                                     std::vector<automation::PropertySetting>& settings) {
    return controlWindows().ShowPropertyPage(caption, settings);
}

void QtControlSite::ShowAboutBox(const std::string& caption, const std::string& text) {
    controlWindows().ShowAboutBox(caption, text);
}

void QtControlSite::timerEvent(QTimerEvent* event) {
    for (auto& [id, t] : timers_) {
        if (t.qtId == event->timerId()) {
            auto tick = t.tick; // the tick may kill or reset its own timer
            tick();
            return;
        }
    }
}

} // namespace platform
