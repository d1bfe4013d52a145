#include "fb/Fb.h"

#include <ibase.h>

#include <mutex>

namespace fb {

namespace {

std::mutex signalMutex;
std::function<void()> signalHandler;

int afterShutdown(const int reason, const int, void*)
{
    if (reason != fb_shutrsn_signal)
        return 0;
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> lock(signalMutex);
        handler = signalHandler;
    }
    if (handler)
        handler();
    return 0;
}

} // namespace

void handleTerminationSignals(std::function<void()> onSignal)
{
    static bool registered = false;
    std::lock_guard<std::mutex> lock(signalMutex);
    signalHandler = std::move(onSignal);
    if (registered)
        return;
    ISC_STATUS_ARRAY status = {};
    if (fb_shutdown_callback(status, afterShutdown, fb_shut_finish, nullptr) == 0)
        registered = true;
}

} // namespace fb
