#include "render/EndingSignals.h"

#include <algorithm>
#include <unistd.h>
#include <vector>

namespace ortalvin {

void removeRecordedNames();

namespace {

RemovedOnSignal* recordedNames = nullptr;

// What each caught signal did before, to end the tool as it would have.
std::array<struct sigaction, NSIG> previousActions{};

// Every signal whose default action is to end the program, with or without
// a core dump; the real-time ones are added where they are caught.
constexpr std::array endingSignals {
    SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
        SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGSYS,
#if defined(SIGSTKFLT)
        SIGSTKFLT,
#endif
#if defined(SIGPWR)
        SIGPWR,
#endif
};

std::vector<int> allEndingSignals() {
    std::vector<int> signals(endingSignals.begin(), endingSignals.end());
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        signals.push_back(signal);
    }
    return signals;
}

extern "C" void removeTemporariesAndEnd(int signal, siginfo_t* information, void*) {
    // The kernel's own SIGXFSZ at a write past the limit comes from the tool
    // itself; the write then fails with "File too large".
    if (signal == SIGXFSZ && information->si_code == SI_USER && information->si_pid == ::getpid()) {
        return;
    }
    removeRecordedNames();
    // Held until the handler returns, then taken as it would have been.
    ::sigaction(signal, &previousActions[static_cast<std::size_t>(signal)], nullptr);
    ::raise(signal);
}

} // namespace

void removeRecordedNames() {
    for (const RemovedOnSignal* name = recordedNames; name != nullptr; name = name->next_) {
        ::unlinkat(name->folder_, name->name_.data(), 0);
    }
}

void catchEndingSignals() {
    static const bool caught = [] {
        for (const int signal : allEndingSignals()) {
            struct sigaction current {};
            ::sigaction(signal, nullptr, &current);
            if (current.sa_handler == SIG_IGN) {
                continue;
            }
            previousActions[static_cast<std::size_t>(signal)] = current;
            struct sigaction action {};
            action.sa_sigaction = removeTemporariesAndEnd;
            action.sa_flags = SA_SIGINFO | SA_RESTART;
            sigfillset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)caught;
}

EndingSignalsHeld::EndingSignalsHeld() {
    sigset_t held;
    sigfillset(&held);
    ::sigprocmask(SIG_BLOCK, &held, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
    ::sigprocmask(SIG_SETMASK, &before_, nullptr);
}

RemovedOnSignal::~RemovedOnSignal() {
    if (listed_) {
        const EndingSignalsHeld held;
        forget();
    }
}

void RemovedOnSignal::record(int folder, std::string_view name) {
    forget();
    folder_ = folder;
    const std::size_t length = std::min(name.size(), name_.size() - 1);
    std::copy_n(name.begin(), length, name_.begin());
    name_[length] = '\0';
    next_ = recordedNames;
    recordedNames = this;
    listed_ = true;
}

void RemovedOnSignal::forget() {
    for (RemovedOnSignal** link = &recordedNames; *link != nullptr; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            break;
        }
    }
    listed_ = false;
    next_ = nullptr;
}

} // namespace ortalvin
