#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace Sandbox {

// Stops the sandbox on SIGTERM or SIGINT, or on Ctrl-C, Ctrl-Break or the console
// closing on Windows. Made first thing in main: POSIX threads inherit the blocked
// signals of the thread that starts them.
class ArretSignal
{
public:
    ArretSignal();
    ~ArretSignal();
    ArretSignal(const ArretSignal&) = delete;
    ArretSignal& operator=(const ArretSignal&) = delete;

    // Calls arreter, from a thread of its own, on the first stop signal.
    void surveiller(std::function<void()> arreter);
    // Ends the watch; true when a stop signal came.
    bool terminer();

private:
    std::thread m_gardien;
    std::atomic<bool> m_signale = false;
    std::atomic<bool> m_fini = false;
};

} // namespace Sandbox
