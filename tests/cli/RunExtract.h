// Runs the built velmora-extract with arguments and collects its exit status, standard output and
// standard error (through files, so that a large output can never block the program).
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../core/TempDir.h"

namespace velmora::testing {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A run that has not ended by then is killed (SIGALRM), so a hang fails its test with exit code -1.
inline constexpr unsigned kRunLimitSeconds = 240;

// stdoutPath, when given, receives standard output instead of the capture (out stays empty);
// stdinPath, when given, is standard input instead of /dev/null. stackBytes, when given, limits the
// program's stack, as "ulimit -s" does; addressBytes, when given, its address space, as "ulimit -v"
// does.
inline RunResult RunExtract(const std::vector<std::string>& args, const std::string& workDir = {},
                            const std::string& stdoutPath = {}, const std::string& stdinPath = {},
                            rlim_t stackBytes = 0, rlim_t addressBytes = 0) {
    const TempDir capture;
    const std::string outPath = capture / "stdout";
    const std::string errPath = capture / "stderr";
    std::vector<char*> argv;
    std::string program = VELMORA_EXTRACT_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies(args);
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int in = open(stdinPath.empty() ? "/dev/null" : stdinPath.c_str(), O_RDONLY);
        const int out = open((stdoutPath.empty() ? outPath : stdoutPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            (!workDir.empty() && chdir(workDir.c_str()) != 0)) {
            _exit(127);
        }
        const rlimit stack{stackBytes, stackBytes};
        if (stackBytes != 0 && setrlimit(RLIMIT_STACK, &stack) != 0) {
            _exit(127);
        }
        const rlimit address{addressBytes, addressBytes};
        if (addressBytes != 0 && setrlimit(RLIMIT_AS, &address) != 0) {
            _exit(127);
        }
        alarm(kRunLimitSeconds);
        execv(argv[0], argv.data());
        _exit(127);
    }
    RunResult result;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    return result;
}

}  // namespace velmora::testing
