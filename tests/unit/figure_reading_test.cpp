#include "TestFiles.h"
#include "cycle/FigureReading.h"
#include "surface/BmpWriter.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <string>

namespace ortalvin {
namespace {

using test::appearsWithin;
using test::TemporaryDirectory;
using test::writeBytes;

// Long enough for any read of a small file: only a read that never ends
// takes it.
constexpr std::chrono::seconds failAfter{30};

// The reads the reading thread says are done, counted as they come.
class ReadsDone {
  public:
    std::function<void()> callback() {
        return [this] {
            const std::lock_guard lock(mutex_);
            ++count_;
            changed_.notify_all();
        };
    }
    // Waits until `count` reads have been told.
    bool reach(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, failAfter, [&] { return count_ >= count; });
    }
    int count() {
        const std::lock_guard lock(mutex_);
        return count_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// One of the tests' hooks (surface/TestPause.h) given names; none for an
// empty list.
void name(const char* hook, const char* names) {
#if defined(_WIN32)
    _putenv_s(hook, names);
#else
    if (*names != '\0') {
        ::setenv(hook, names, 1);
    } else {
        ::unsetenv(hook);
    }
#endif
}

// The reader's pause point; none for an empty name.
void pauseAt(const char* point) {
    name("ORTALVIN_TEST_PAUSE", point);
}

// The figure's reads held at their opening until release(), as a share that
// does not answer holds them.
class HeldRead {
  public:
    HeldRead() { pauseAt("figure-open"); }
    ~HeldRead() {
        release();
        pauseAt("");
    }
    HeldRead(const HeldRead&) = delete;
    HeldRead& operator=(const HeldRead&) = delete;

    // Once the reading thread waits at the opening.
    bool holding() const { return appearsWithin(marker, failAfter); }
    void release() {
        std::error_code ignored;
        std::filesystem::remove(marker, ignored);
    }

  private:
    static inline const std::filesystem::path marker = "figure-open.paused";
};

void putFigure(std::int32_t width, std::int32_t height) {
    writeBytes(defaultFigure, encodeBmp(Bitmap(width, height, PixelFormat::Bits24)));
}

TEST(FigureReading, readsOnItsOwnThreadAndTellsWhenDone) {
    TemporaryDirectory directory;
    putFigure(20, 10);
    ReadsDone done;
    FigureReading reading(defaultFigure, done.callback());
    EXPECT_FALSE(reading.take()) << "nothing read before it is asked for";
    ASSERT_TRUE(reading.ask());
    ASSERT_TRUE(done.reach(1));
    std::optional<FigureRead> read = reading.take();
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->failure);
    ASSERT_TRUE(read->figure);
    EXPECT_EQ(read->figure->width(), 20);
    EXPECT_FALSE(reading.take()) << "a read is taken once";
    EXPECT_FALSE(reading.shown()) << "nothing asked for meanwhile";
}

TEST(FigureReading, aFigureThatCannotBeReadCarriesItsFailureAndNoneIsTheWhitePage) {
    TemporaryDirectory directory;
    ReadsDone done;
    FigureReading reading(defaultFigure, done.callback());
    ASSERT_TRUE(reading.ask());
    ASSERT_TRUE(reading.waitForRead(failAfter));
    std::optional<FigureRead> read = reading.take();
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->figure);
    EXPECT_FALSE(read->failure);
    reading.shown();

    writeBytes(defaultFigure, {'B', 'M'});
    ASSERT_TRUE(reading.ask());
    ASSERT_TRUE(reading.waitForRead(failAfter));
    read = reading.take();
    ASSERT_TRUE(read);
    WindowRedraw window;
    EXPECT_EQ(window.redraw({30, 1, 1.0}, std::move(*read)).errorText, "Stream read error.");
}

// A held read holds nothing else: the asks meanwhile become one, read once
// the redraw of the held one is shown.
TEST(FigureReading, redrawsAskedForDuringAHeldReadBecomeOne) {
    TemporaryDirectory directory;
    putFigure(20, 10);
    ReadsDone done;
    FigureReading reading(defaultFigure, done.callback());
    {
        HeldRead held;
        ASSERT_TRUE(reading.ask());
        ASSERT_TRUE(held.holding());
        EXPECT_FALSE(reading.waitForRead(std::chrono::milliseconds(0)));
        EXPECT_FALSE(reading.take());
        for (int press = 0; press < 3; ++press) {
            EXPECT_FALSE(reading.ask()) << "press " << press << " joins the read asked for";
        }
        EXPECT_EQ(done.count(), 0);
        held.release();
        ASSERT_TRUE(done.reach(1));
        ASSERT_TRUE(reading.take());
        // The merged read waits until the held one's redraw is shown.
        EXPECT_FALSE(reading.ask());
        ASSERT_TRUE(reading.shown());
        ASSERT_TRUE(held.holding()) << "the merged read is read";
        EXPECT_EQ(done.count(), 1);
    }
    ASSERT_TRUE(done.reach(2));
    ASSERT_TRUE(reading.take());
    EXPECT_FALSE(reading.shown()) << "no read after the merged one";
    EXPECT_EQ(done.count(), 2);
}

// The tests count the redraws a window asks for: each ask is counted before
// it returns, one that joins a read already asked for too.
TEST(FigureReading, countsEveryAskAtOnceForTheTests) {
    TemporaryDirectory directory;
    putFigure(20, 10);
    ReadsDone done;
    FigureReading reading(defaultFigure, done.callback());
    const auto counted = [] {
        std::ifstream in("redraw-asked.count");
        int lines = 0;
        for (std::string line; std::getline(in, line);) {
            ++lines;
        }
        return lines;
    };
    name("ORTALVIN_TEST_COUNT", "another-point,redraw-asked");
    {
        HeldRead held;
        for (int press = 1; press <= 3; ++press) {
            EXPECT_EQ(reading.ask(), press == 1);
            EXPECT_EQ(counted(), press);
        }
        ASSERT_TRUE(held.holding());
    }
    name("ORTALVIN_TEST_COUNT", "");
    ASSERT_TRUE(done.reach(1));
    ASSERT_TRUE(reading.take());
    ASSERT_TRUE(reading.shown()) << "the joined asks are read";
    ASSERT_TRUE(done.reach(2));
    EXPECT_EQ(counted(), 3) << "a read the window starts by itself is no ask";
}

// Closing a window whose figure's read is held must not wait for the read.
TEST(FigureReading, endsWithoutWaitingForAHeldRead) {
    TemporaryDirectory directory;
    putFigure(20, 10);
    ReadsDone done;
    HeldRead held;
    {
        FigureReading reading(defaultFigure, done.callback());
        ASSERT_TRUE(reading.ask());
        ASSERT_TRUE(held.holding());
    }
    EXPECT_EQ(done.count(), 0);
}

} // namespace
} // namespace ortalvin
