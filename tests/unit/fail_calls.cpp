// Runs a program with some of its system calls failing as a file system
// without the feature makes them fail, so that the fallbacks only such file
// systems reach are tested on any machine:
//
//   fail_calls RULE... -- PROGRAM [ARGUMENT...]
//
// RULE is CALL=ERRNO: CALL one of tmpfile (openat with O_TMPFILE), renameat2
// (renameat2 with flags) and linkat; ERRNO a name such as EINVAL.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t thisArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t thisArchitecture = AUDIT_ARCH_AARCH64;
#else
#error "fail_calls knows the system calls of x86-64 and arm64 only"
#endif

struct ErrorName {
    std::string_view name;
    int number;
};

constexpr std::array<ErrorName, 6> errorNames{{
    {"EINVAL", EINVAL},
    {"EOPNOTSUPP", EOPNOTSUPP},
    {"EISDIR", EISDIR},
    {"EPERM", EPERM},
    {"ENOSYS", ENOSYS},
    {"ENOSPC", ENOSPC},
}};

constexpr std::uint32_t argumentOffset(int argument) {
    // The low half of the 64-bit argument, on these little-endian machines.
    return offsetof(seccomp_data, args) + 8 * static_cast<std::uint32_t>(argument);
}

sock_filter load(std::uint32_t offset) {
    return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset);
}

sock_filter fail(int error) {
    return BPF_STMT(BPF_RET | BPF_K,
                    SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA));
}

// One call's rule: its number, then what of its arguments makes it fail.
void addRule(std::vector<sock_filter>& program, std::string_view call, int error) {
    program.push_back(load(offsetof(seccomp_data, nr)));
    if (call == "tmpfile") {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3));
        program.push_back(load(argumentOffset(2)));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1));
    } else if (call == "renameat2") {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 3));
        program.push_back(load(argumentOffset(4)));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0));
    } else {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 0, 1));
    }
    program.push_back(fail(error));
}

int usage(const char* problem) {
    std::fprintf(stderr,
                 "fail_calls: %s\nusage: fail_calls CALL=ERRNO... -- PROGRAM [ARGUMENT...]\n",
                 problem);
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    std::vector<sock_filter> program{
        load(offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, thisArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    int argument = 1;
    for (; argument < argc && std::string_view(argv[argument]) != "--"; ++argument) {
        const std::string_view rule = argv[argument];
        const std::size_t equals = rule.find('=');
        const std::string_view call = rule.substr(0, equals);
        if (equals == std::string_view::npos ||
            (call != "tmpfile" && call != "renameat2" && call != "linkat")) {
            return usage("unknown rule");
        }
        const std::string_view errorName = rule.substr(equals + 1);
        const auto* error = std::find_if(errorNames.begin(), errorNames.end(),
                                         [&](const ErrorName& e) { return e.name == errorName; });
        if (error == errorNames.end()) {
            return usage("unknown error name");
        }
        addRule(program, call, error->number);
    }
    if (argument + 1 >= argc) {
        return usage("no program");
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        std::perror("fail_calls: seccomp");
        return 2;
    }
    ::execvp(argv[argument + 1], argv + argument + 1);
    std::perror("fail_calls: exec");
    return 2;
}
