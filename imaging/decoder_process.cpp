#include "imaging/decoder_process.h"

#include "imaging/decoder_protocol.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <cerrno>

namespace vextora {

namespace {

// The spawn's attributes and file actions, destroyed however start() leaves.
struct SpawnSetup {
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&files);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

std::optional<int> reap(pid_t pid, int options)
{
    int status = 0;
    pid_t reaped;
    while ((reaped = waitpid(pid, &status, options)) < 0 && errno == EINTR) {
    }
    if (reaped == pid)
        return status;
    if (reaped < 0 && errno == ECHILD)
        return -1;
    return std::nullopt;
}

} // namespace

std::optional<DecoderProcess> DecoderProcess::start(const std::string& program, const std::vector<std::string>& arguments,
    char* const* environment)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return std::nullopt;
    UniqueFd reportRead(report[0]), reportWrite(report[1]);
    UniqueFd pixels(memfd_create("vextora-picture", MFD_CLOEXEC));
    if (!pixels)
        return std::nullopt;

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.files, reportWrite.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&setup.files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.files, pixels.get(), decoder::kPixelFd);
    posix_spawn_file_actions_addclosefrom_np(&setup.files, decoder::kPixelFd + 1);
    // Signals as a fresh process has them, whatever the program blocks or catches.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int error = posix_spawn(&pid, program.c_str(), &setup.files, &setup.attributes, argv.data(), environment);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return DecoderProcess(pid, std::move(reportRead), std::move(pixels));
}

DecoderProcess::DecoderProcess(pid_t pid, UniqueFd report, UniqueFd pixels)
    : pid_(pid), report_(std::move(report)), pixels_(std::move(pixels))
{
}

DecoderProcess::DecoderProcess(DecoderProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), report_(std::move(other.report_)), pixels_(std::move(other.pixels_))
{
}

DecoderProcess& DecoderProcess::operator=(DecoderProcess&& other) noexcept
{
    if (this != &other) {
        if (pid_ > 0)
            killAndReap();
        pid_ = std::exchange(other.pid_, -1);
        report_ = std::move(other.report_);
        pixels_ = std::move(other.pixels_);
    }
    return *this;
}

DecoderProcess::~DecoderProcess()
{
    if (pid_ > 0)
        killAndReap();
}

std::optional<int> DecoderProcess::reapIfEnded()
{
    if (pid_ <= 0)
        return -1;
    std::optional<int> status = reap(pid_, WNOHANG);
    if (status)
        pid_ = -1;
    return status;
}

int DecoderProcess::killAndReap()
{
    if (pid_ <= 0)
        return -1;
    kill(pid_, SIGKILL);
    int status = reap(pid_, 0).value_or(-1);
    pid_ = -1;
    return status;
}

} // namespace vextora
