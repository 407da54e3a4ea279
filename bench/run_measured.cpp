// Runs one command as the job benchmark measures it: its wall time, the CPU
// time of its whole process tree (the command and every process it waited
// for), and with --memory the peak memory of that tree, sampled from /proc
// about every millisecond: the sum over the tree of each process's Pss, so
// that memory shared between processes (a decoder's pixel memory, the
// libraries) counts once, and the largest resident size of the command's
// own process.
//
//   bench_run_measured [--memory] COMMAND [ARGUMENT...]
//
// Prints "WALL_MS CPU_MS TREE_PEAK_KB OWN_PEAK_KB" (the peaks 0 without
// --memory). The command's output goes to /dev/null; it fails when the
// command does.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Pss and Rss of one process in KiB, 0 when it has gone.
struct Resident {
    long pss = 0, rss = 0;
};

Resident residentOf(pid_t pid)
{
    Resident resident;
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.starts_with("Pss:"))
            resident.pss = std::atol(line.c_str() + 4);
        else if (line.starts_with("Rss:"))
            resident.rss = std::atol(line.c_str() + 4);
    }
    return resident;
}

// The process and all its descendants, through each thread's children list.
std::vector<pid_t> treeOf(pid_t root)
{
    std::vector<pid_t> tree { root };
    for (size_t i = 0; i < tree.size(); ++i) {
        const std::string tasks = "/proc/" + std::to_string(tree[i]) + "/task";
        DIR* folder = opendir(tasks.c_str());
        if (!folder)
            continue;
        while (dirent* task = readdir(folder)) {
            if (task->d_name[0] == '.')
                continue;
            std::ifstream children(tasks + "/" + task->d_name + "/children");
            pid_t child;
            while (children >> child)
                tree.push_back(child);
        }
        closedir(folder);
    }
    return tree;
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    const bool sampleMemory = argc > 1 && std::strcmp(argv[1], "--memory") == 0;
    first += sampleMemory;
    if (argc <= first) {
        std::fprintf(stderr, "usage: bench_run_measured [--memory] COMMAND [ARGUMENT...]\n");
        return 2;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[first], &files, nullptr, argv + first, environ) != 0) {
        std::perror(argv[first]);
        return 2;
    }
    long treePeak = 0, ownPeak = 0;
    int status = 0;
    rusage usage {};
    while (sampleMemory && wait4(pid, &status, WNOHANG, &usage) == 0) {
        long sum = 0;
        for (pid_t member : treeOf(pid)) {
            const Resident resident = residentOf(member);
            sum += resident.pss;
            if (member == pid && resident.rss > ownPeak)
                ownPeak = resident.rss;
        }
        treePeak = std::max(treePeak, sum);
        usleep(1000);
    }
    if (!sampleMemory)
        wait4(pid, &status, 0, &usage);
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    std::printf("%.1f %.1f %ld %ld\n", wall, cpu, treePeak, ownPeak);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
