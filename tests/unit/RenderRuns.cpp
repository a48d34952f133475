#include "RenderRuns.h"

#include "surface/BmpWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace ortalvin::test {

std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ToolRun render(const std::string& arguments, const std::string& wrapper) {
    const std::string command =
        wrapper + ORTALVIN_RENDER + ' ' + arguments + " >stdout.txt 2>stderr.txt";
    const int result = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    run.output = contentsOf("stdout.txt");
    run.errors = contentsOf("stderr.txt");
    std::filesystem::remove("stdout.txt");
    std::filesystem::remove("stderr.txt");
    return run;
}

int shell(const std::string& command) {
    const int result = std::system(command.c_str());
    return WIFEXITED(result) ? WEXITSTATUS(result) : -1;
}

std::string asText(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> namesInTheFolder() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        names.push_back(entry.path().filename().string());
    }
    std::ranges::sort(names);
    return names;
}

Bitmap redrawn(ExpiryModel model, int percent, const std::filesystem::path& figure,
               SurfaceSize page) {
    ImageControl image(page.surfaceWidth, page.surfaceHeight);
    redraw(image, percent, model, figure);
    return *image.picture();
}

Bitmap bandedFigure() {
    const std::vector<Color> table{{250, 250, 250}, {10, 10, 10}, {120, 130, 140}, {240, 20, 30}};
    Bitmap figure(420, 300, PixelFormat::Indexed4, table);
    for (int y = 0; y < figure.height(); ++y) {
        for (int x = 0; x < figure.width(); ++x) {
            figure.setRawPixel(x, y, static_cast<std::uint32_t>(y / 75));
        }
    }
    return figure;
}

std::vector<std::uint8_t> figureBytes() {
    return encodeBmp(bandedFigure());
}

std::vector<std::uint8_t> pageBmp(SurfaceSize page) {
    return encodeBmp(redrawn(ExpiryModel::Single, 30, "absent.bmp", page));
}

SmallDisk::SmallDisk(const char* folder) : folder_(folder) {
    std::filesystem::create_directory(folder_);
    mounted_ =
        std::system(("mount -t tmpfs -o size=1m tmpfs " + folder_ + " 2>/dev/null").c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    if (mounted_) {
        std::system(("umount " + folder_).c_str());
    }
}

PausedRun::PausedRun(const std::string& point, const std::string& arguments,
                     const std::string& environment)
    : marker_(point + ".paused") {
    thread_ = std::thread([this, point, arguments, environment] {
        run_ = render(arguments, "ORTALVIN_TEST_PAUSE=" + point + ' ' + environment + ' ');
        ended_ = true;
    });
}

PausedRun::~PausedRun() {
    if (thread_.joinable()) {
        finish();
    }
}

bool PausedRun::reached() const {
    while (!ended_) {
        if (std::filesystem::exists(marker_)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

pid_t PausedRun::pid() const {
    std::ifstream in(marker_);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

void PausedRun::letGo() {
    std::filesystem::remove(marker_);
}

ToolRun PausedRun::finish() {
    letGo();
    thread_.join();
    return run_;
}

} // namespace ortalvin::test
