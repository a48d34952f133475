#include "cycle/FigureReading.h"

#include "surface/TestPause.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace ortalvin {

// What the window's thread and the reading thread share. A reading thread
// holds it for as long as it runs, so it may outlive the window.
struct FigureReading::Shared {
    enum class Stage {
        Idle,
        Reading,
        // The read has finished and waits to be taken.
        Read,
        // The window shows the redraw of the read it took.
        Showing,
    };

    std::filesystem::path figure;
    std::function<void()> readDone;
    std::mutex mutex;
    std::condition_variable finished;
    Stage stage = Stage::Idle;
    // Another redraw was asked for meanwhile.
    bool askedAgain = false;
    std::optional<FigureRead> read;

    // With the mutex held. The window is told under the lock, so that a
    // window gone meanwhile is told nothing.
    void finish(FigureRead finishedRead) {
        read = std::move(finishedRead);
        stage = Stage::Read;
        finished.notify_all();
        if (readDone) {
            readDone();
        }
    }

    // With the mutex held.
    static void startReading(const std::shared_ptr<Shared>& shared) {
        shared->stage = Stage::Reading;
        try {
            std::thread([shared] {
                FigureRead read = readFigure(shared->figure);
                const std::lock_guard lock(shared->mutex);
                shared->finish(std::move(read));
            }).detach();
        } catch (const std::system_error&) {
            // No thread to read on: the redraw says so, as it says why a
            // figure could not be read.
            shared->finish({std::nullopt, std::current_exception()});
        }
    }
};

FigureReading::FigureReading(std::filesystem::path figure, std::function<void()> readDone)
    : shared_(std::make_shared<Shared>()) {
    shared_->figure = std::move(figure);
    shared_->readDone = std::move(readDone);
}

FigureReading::~FigureReading() {
    const std::lock_guard lock(shared_->mutex);
    shared_->readDone = nullptr;
}

// Counted for the tests before anything else, on the asking thread, so that
// whatever the window shows after an event, an ask the event made is counted.
bool FigureReading::ask() {
    countForTest("redraw-asked");
    const std::lock_guard lock(shared_->mutex);
    if (shared_->stage != Shared::Stage::Idle) {
        shared_->askedAgain = true;
        return false;
    }
    Shared::startReading(shared_);
    return true;
}

bool FigureReading::waitForRead(std::chrono::milliseconds time) {
    std::unique_lock lock(shared_->mutex);
    return shared_->finished.wait_for(lock, time,
                                      [this] { return shared_->stage == Shared::Stage::Read; });
}

std::optional<FigureRead> FigureReading::take() {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->stage != Shared::Stage::Read) {
        return std::nullopt;
    }
    shared_->stage = Shared::Stage::Showing;
    return std::exchange(shared_->read, std::nullopt);
}

bool FigureReading::shown() {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->stage != Shared::Stage::Showing) {
        return false;
    }
    if (!shared_->askedAgain) {
        shared_->stage = Shared::Stage::Idle;
        return false;
    }
    shared_->askedAgain = false;
    Shared::startReading(shared_);
    return true;
}

} // namespace ortalvin
