#include "platform/ui/QuitSignals.h"

#include <glib-unix.h>
#include <glib.h>
#include <signal.h>

#include "platform/ui/MessageBox.h"

namespace Platform::Ui {

namespace {

struct State {
    std::function<void(int)> handler;
    guint sources[2] = {0, 0};
};

State& state()
{
    static State s;
    return s;
}

constexpr int signalsHandled[2] = {SIGINT, SIGTERM};

gboolean onSignal(gpointer data)
{
    const int signal = GPOINTER_TO_INT(data);
    // A box waiting for an answer would hold the request until someone
    // came; the program ends without one.
    endMessageBoxes();
    if (const auto handler = state().handler) handler(signal);
    return G_SOURCE_CONTINUE;
}

}  // namespace

void setQuitSignalHandler(std::function<void(int signal)> handler)
{
    State& s = state();
    if (handler && !s.handler) endMessageBoxes(false);
    s.handler = std::move(handler);
    for (int i = 0; i < 2; ++i) {
        if (s.handler && !s.sources[i]) {
            s.sources[i] = g_unix_signal_add(signalsHandled[i], onSignal, GINT_TO_POINTER(signalsHandled[i]));
        } else if (!s.handler && s.sources[i]) {
            g_source_remove(s.sources[i]);
            s.sources[i] = 0;
            ::signal(signalsHandled[i], SIG_DFL);
        }
    }
}

}  // namespace Platform::Ui
