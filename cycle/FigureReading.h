#pragma once

#include "cycle/WindowRedraw.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace ortalvin {

// How long a window waits for its first figure before it shows: the first
// plot is drawn before the window first shows, unless the figure cannot be
// read by then (a stalled share); the window then shows, busy, and the
// plot follows.
inline constexpr std::chrono::milliseconds firstReadWait{1000};

// A window's figure, read on a thread of its own so that a file that cannot
// be read holds no window: one read at a time, and the redraws asked for
// while one is read or shown become one, read once the window has shown the
// redraw before it. The window's thread asks, takes each finished read and
// says when it has shown its redraw; the reading thread only tells it that
// a read is done.
class FigureReading {
  public:
    // `readDone` runs on the reading thread when a read has finished: it only
    // tells the window's thread to take it (a queued call, a posted message).
    FigureReading(std::filesystem::path figure, std::function<void()> readDone);
    // A read still running goes on alone and tells nobody: a read stalled on
    // a dead share must not hold the window's closing, nor the program's end.
    ~FigureReading();
    FigureReading(const FigureReading&) = delete;
    FigureReading& operator=(const FigureReading&) = delete;

    // A redraw is wanted. True when its read starts now; false when it joins
    // the one asked for already.
    bool ask();

    // Waits at most `time` for the read that runs; true once it has finished.
    bool waitForRead(std::chrono::milliseconds time);

    // The finished read, taken once; none when there is none to take.
    std::optional<FigureRead> take();

    // The window has shown the redraw of the read it took: the read asked
    // for meanwhile starts. True when one has started.
    bool shown();

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace ortalvin
