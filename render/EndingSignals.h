#pragma once

#include <array>
#include <csignal>
#include <string_view>

namespace ortalvin {

// Every signal whose default action ends the program removes the tool's
// named temporary files first, then ends it as that action would; a signal
// the tool was started to ignore, as by nohup, stays ignored. SIGXFSZ from a
// write past the limit on the file's size does not end it: the write then
// fails with its reason. Beyond reach: SIGKILL, the C library's own signals
// 32 and 33, and a crash the handler cannot outlive. The tool's main thread
// alone takes signals (the PNG writer's helpers hold them all); the records
// below change only in it.
void catchEndingSignals();

// Holds the ending signals off while a file's name and its record change
// together.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

  private:
    sigset_t before_;
};

// A name in a folder that the ending signals remove, from record() until
// forget(); both are called with the signals held.
class RemovedOnSignal {
  public:
    RemovedOnSignal() = default;
    ~RemovedOnSignal();
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

    void record(int folder, std::string_view name);
    void forget();
    bool recorded() const { return listed_; }
    const char* name() const { return name_.data(); }

  private:
    friend void removeRecordedNames();

    int folder_ = -1;
    // A temporary name is at most 216 bytes (OutputFilePosix.cpp).
    std::array<char, 256> name_{};
    bool listed_ = false;
    RemovedOnSignal* next_ = nullptr;
};

} // namespace ortalvin
