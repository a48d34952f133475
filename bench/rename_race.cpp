// Runs ortalvin-render RUNS times (3000 unless given) with -b fig.bmp
// out.png while a thread keeps renaming the figure onto OUTPUT and back, and
// counts the runs after which the figure was lost; half the runs start with
// an old out.png, half without. Fails unless none was lost.
//
//   rename_race TOOL [RUNS]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::vector<char> bytesOf(const char* file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const char* file, const std::vector<char>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The tool's exit status, -1 when it did not end by itself.
int run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rename_race TOOL [RUNS]\n");
        return 2;
    }
    const std::string tool = std::filesystem::absolute(argv[1]).string();
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3000;
    std::string folder = (std::filesystem::temp_directory_path() / "rename-race-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror("rename_race");
        return 2;
    }
    std::filesystem::current_path(folder);
    if (run({tool, "--size", "200x150", "-f", "bmp", "fig.bmp"}) != 0) {
        std::fprintf(stderr, "rename_race: %s cannot draw the figure\n", tool.c_str());
        return 2;
    }
    const std::vector<char> figure = bytesOf("fig.bmp");
    int written = 0;
    int refused = 0;
    int lost = 0;
    for (int attempt = 0; attempt < runs; ++attempt) {
        std::filesystem::remove("out.png");
        if (attempt % 2 == 1) {
            write("out.png", {'o', 'l', 'd'});
        }
        std::atomic<bool> going = true;
        std::thread renamer([&going] {
            // Mostly where it belongs, so that most runs get as far as
            // putting their picture in place.
            while (going) {
                std::rename("fig.bmp", "out.png");
                std::rename("out.png", "fig.bmp");
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        });
        const int status = run({tool, "-m", "uniform", "-b", "fig.bmp", "out.png"});
        going = false;
        renamer.join();
        (status == 0 ? written : refused) += 1;
        if (bytesOf("out.png") == figure) {
            std::filesystem::rename("out.png", "fig.bmp");
        }
        if (bytesOf("fig.bmp") != figure) {
            ++lost;
            write("fig.bmp", figure);
        }
    }
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
    std::printf("%d runs: %d written, %d refused, %d figures lost\n", runs, written, refused, lost);
    return lost == 0 ? 0 : 1;
}
