#include "sandbox/ArretSignal.h"

#ifdef _WIN32
#include <condition_variable>
#include <mutex>
#include <windows.h>
#else
#include <csignal>
#include <pthread.h>
#endif

namespace Sandbox {

#ifdef _WIN32

namespace {

// The console handler is a plain function, run on a thread the system starts.
std::mutex verrou;
std::condition_variable reveil;
bool signalRecu = false;

BOOL WINAPI surEvenementConsole(DWORD evenement)
{
    if (evenement != CTRL_C_EVENT && evenement != CTRL_BREAK_EVENT && evenement != CTRL_CLOSE_EVENT)
        return FALSE;
    {
        std::lock_guard garde(verrou);
        signalRecu = true;
    }
    reveil.notify_all();
    return TRUE;
}

} // namespace

ArretSignal::ArretSignal()
{
    SetConsoleCtrlHandler(surEvenementConsole, TRUE);
}

ArretSignal::~ArretSignal()
{
    if (m_gardien.joinable())
        terminer();
    SetConsoleCtrlHandler(surEvenementConsole, FALSE);
}

void ArretSignal::surveiller(std::function<void()> arreter)
{
    m_gardien = std::thread([this, arreter = std::move(arreter)] {
        std::unique_lock garde(verrou);
        reveil.wait(garde, [this] { return signalRecu || m_fini; });
        if (!signalRecu)
            return;
        garde.unlock();
        m_signale = true;
        arreter();
    });
}

bool ArretSignal::terminer()
{
    {
        std::lock_guard garde(verrou);
        m_fini = true;
    }
    reveil.notify_all();
    if (m_gardien.joinable())
        m_gardien.join();
    return m_signale;
}

#else

namespace {

sigset_t signauxArret()
{
    sigset_t signaux;
    sigemptyset(&signaux);
    sigaddset(&signaux, SIGTERM);
    sigaddset(&signaux, SIGINT);
    return signaux;
}

} // namespace

ArretSignal::ArretSignal()
{
    // One thread takes them with sigwait(); every other one has them blocked.
    const sigset_t signaux = signauxArret();
    pthread_sigmask(SIG_BLOCK, &signaux, nullptr);
    // A client that hangs up must not kill the server on its next write.
    std::signal(SIGPIPE, SIG_IGN);
}

ArretSignal::~ArretSignal()
{
    if (m_gardien.joinable())
        terminer();
}

void ArretSignal::surveiller(std::function<void()> arreter)
{
    m_gardien = std::thread([this, arreter = std::move(arreter)] {
        const sigset_t signaux = signauxArret();
        int recu = 0;
        sigwait(&signaux, &recu);
        if (m_fini)
            return;
        m_signale = true;
        arreter();
    });
}

bool ArretSignal::terminer()
{
    m_fini = true;
    if (m_gardien.joinable()) {
        // Without a signal the thread still waits in sigwait(): send it one.
        if (!m_signale)
            pthread_kill(m_gardien.native_handle(), SIGTERM);
        m_gardien.join();
    }
    return m_signale;
}

#endif

} // namespace Sandbox
