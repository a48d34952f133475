#pragma once

#include "cycle/Redraw.h"
#include "surface/SurfaceSize.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// Runs of the companion tool for its tests, in the current directory, and
// the files they draw on.
namespace ortalvin::test {

struct ToolRun {
    int status = -1;
    std::string output;
    std::string errors;
};

std::string contentsOf(const std::filesystem::path& file);

// Runs the companion tool in the current directory, after `wrapper`, a
// command that starts it in some other way.
ToolRun render(const std::string& arguments, const std::string& wrapper = "");

// Runs a shell command in the current directory; its exit status.
int shell(const std::string& command);

std::string asText(const std::vector<std::uint8_t>& bytes);

std::vector<std::string> namesInTheFolder();

// The window's own redraw, for comparison.
Bitmap redrawn(ExpiryModel model, int percent, const std::filesystem::path& figure,
               SurfaceSize page = {385, 321});

// Four bands of a four-colour table, so the plot's colours must be looked up.
Bitmap bandedFigure();

// The figure the output cases draw on, and must leave as it was.
inline const std::filesystem::path figureFile = "figure.bmp";
std::vector<std::uint8_t> figureBytes();

// The BMP file the tool writes for a white page of that size.
std::vector<std::uint8_t> pageBmp(SurfaceSize page);

// Root reads any file whatever its mode, so the tool is run as nobody then.
inline const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

// A small tmpfs, unmounted again whatever the test's outcome.
class SmallDisk {
  public:
    explicit SmallDisk(const char* folder);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

  private:
    std::string folder_;
    bool mounted_ = false;
};

// The tool started in the background and held at a named point (see
// surface/TestPause.h) until it is let go, so a race is run the same way
// every time.
class PausedRun {
  public:
    PausedRun(const std::string& point, const std::string& arguments,
              const std::string& environment = "");
    ~PausedRun();
    PausedRun(const PausedRun&) = delete;
    PausedRun& operator=(const PausedRun&) = delete;

    // False when the tool ended without coming to the point.
    bool reached() const;
    pid_t pid() const;
    // Lets the tool go on, without waiting for its end.
    void letGo();
    ToolRun finish();

  private:
    std::filesystem::path marker_;
    std::thread thread_;
    std::atomic<bool> ended_ = false;
    ToolRun run_;
};

} // namespace ortalvin::test
