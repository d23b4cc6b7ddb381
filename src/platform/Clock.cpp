// The program's clock: "now", which tests may freeze and move on, the factor every time-out passes
// through, and the local zone read once per run instead of at every conversion.

#include "platform/Clock.h"

#include <ctime>

#include <atomic>
#include <cmath>
#include <mutex>

namespace {
std::mutex g_lock;
QDateTime g_fixed;
std::atomic<double> g_scale{1.0};
} // namespace

QDateTime CClock::Now() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}

void CClock::SetNow(const QDateTime& now) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_fixed = now;
}

void CClock::Advance(qint64 seconds) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_fixed.isValid())
        g_fixed = g_fixed.addSecs(seconds);
}

int CClock::ScaleMs(int milliseconds) {
    if (milliseconds <= 0)
        return milliseconds;
    double scaled = std::ceil(milliseconds * g_scale.load());
    return scaled < 1.0 ? 1 : static_cast<int>(scaled);
}

void CClock::SetTimerScale(double factor) {
    g_scale.store(factor > 0 ? factor : 1.0);
}

double CClock::TimerScale() {
    return g_scale.load();
}

void CClock::HoldLocalZone() {
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}
