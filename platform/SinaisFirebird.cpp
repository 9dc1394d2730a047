#include "platform/SinaisFirebird.h"

#include <ibase.h>

#include <QString>
#include <atomic>
#include <mutex>

#include "platform/DbTypes.h"

namespace platform {

namespace {

std::atomic<bool> g_refuseSignalShutdown{false};

// Called by the client's shutdown thread, never in a signal handler; non-zero at the
// confirmation step cancels the shutdown.
int ConfirmShutdown(const int reason, const int mask, void*)
{
    return (mask & fb_shut_confirmation) != 0 && reason == fb_shutrsn_signal && g_refuseSignalShutdown.load() ? 1 : 0;
}

} // namespace

void SetRefuseEngineShutdownOnSignal(bool refuse)
{
    // The client keeps every callback registered for the life of the process: one is enough.
    static std::once_flag registered;
    if (refuse)
        std::call_once(registered, [] {
            ISC_STATUS_ARRAY status{};
            if (fb_shutdown_callback(status, ConfirmShutdown, fb_shut_confirmation, nullptr) != 0)
                throw EDatabaseError(QStringLiteral("Não foi possível registrar o tratamento de sinais do Firebird"),
                                     static_cast<int>(isc_sqlcode(status)), status[1]);
        });
    g_refuseSignalShutdown.store(refuse);
}

} // namespace platform
