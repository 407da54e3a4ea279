/*
 * Spawns one decoder and keeps the program's ends of its three channels: the report pipe it reads,
 * a socket half it writes the go-on byte to, and the memfd the decoder fills with pixels. The
 * child gets the other socket half as stdin, the pipe's write end as stdout, /dev/null as stderr
 * and the memfd at kPixelFd, with every higher descriptor closed. The object owns the pid: a move
 * hands it over, and destruction or move-assignment over a live pid kills and reaps it.
 * reapIfEnded and killAndReap set the pid to -1 once it is reaped.
 */
#include "imaging/decoder_process.h"

#include "imaging/decoder_protocol.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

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

// Retries after EINTR. Returns the status when this pid was reaped, -1 on ECHILD when it is no
// longer a child to wait for, and nullopt when WNOHANG finds it still running.
std::optional<int> reap(pid_t pid, int options, rusage* usage)
{
    int status = 0;
    pid_t reaped;
    while ((reaped = wait4(pid, &status, options, usage)) < 0 && errno == EINTR) {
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
    // Close-on-exec keeps these descriptors out of other programs; the child gets its copies
    // through dup2, which clears the flag on the new descriptor.
    if (pipe2(report, O_CLOEXEC) != 0)
        return std::nullopt;
    // The program's copies of the child's ends close when start returns, so the report pipe
    // reaches end of file once the decoder exits; every early return closes whatever was already
    // opened.
    UniqueFd reportRead(report[0]), reportWrite(report[1]);
    int goOn[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, goOn) != 0)
        return std::nullopt;
    UniqueFd goOnOurs(goOn[0]), goOnTheirs(goOn[1]);
    shutdown(goOnOurs.get(), SHUT_RD); // one way only: nothing the decoder writes there piles up
    UniqueFd pixels(memfd_create("vextora-picture", MFD_CLOEXEC));
    if (!pixels)
        return std::nullopt;

    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.files, goOnTheirs.get(), STDIN_FILENO);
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
    // posix_spawn returns its error rather than setting errno, so it is copied into errno for the
    // caller.
    int error = posix_spawn(&pid, program.c_str(), &setup.files, &setup.attributes, argv.data(), environment);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return DecoderProcess(pid, std::move(reportRead), std::move(goOnOurs), std::move(pixels));
}

DecoderProcess::DecoderProcess(pid_t pid, UniqueFd report, UniqueFd goOn, UniqueFd pixels)
    : pid_(pid), report_(std::move(report)), goOn_(std::move(goOn)), pixels_(std::move(pixels))
{
}

// The source is left with pid -1, so its destructor kills nothing.
DecoderProcess::DecoderProcess(DecoderProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), report_(std::move(other.report_)), goOn_(std::move(other.goOn_)),
      pixels_(std::move(other.pixels_))
{
}

DecoderProcess& DecoderProcess::operator=(DecoderProcess&& other) noexcept
{
    if (this != &other) {
        // A live decoder being overwritten is killed and reaped first, so no child is left
        // unreaped.
        if (pid_ > 0)
            killAndReap();
        pid_ = std::exchange(other.pid_, -1);
        report_ = std::move(other.report_);
        goOn_ = std::move(other.goOn_);
        pixels_ = std::move(other.pixels_);
    }
    return *this;
}

DecoderProcess::~DecoderProcess()
{
    if (pid_ > 0)
        killAndReap();
}

// True only when the single byte was sent.
bool DecoderProcess::letGoOn()
{
    // A socket, so that a decoder gone meanwhile gives an error, not SIGPIPE.
    return send(goOn_.get(), &decoder::kGoOn, 1, MSG_NOSIGNAL) == 1;
}

void DecoderProcess::limitCpuSeconds(unsigned seconds)
{
    // At the soft limit the kernel sends SIGXCPU, and one CPU second later SIGKILL at the hard
    // limit; a failure of prlimit is ignored.
    const rlimit limit { seconds, rlim_t(seconds) + 1 };
    prlimit(pid_, RLIMIT_CPU, &limit, nullptr);
}

uint32_t DecoderProcess::peakResidentKb() const
{
    // VmHWM is given in kB; strtoul skips the spaces after the label. The result is 0 when the
    // process is gone or the line is missing.
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:"))
            return uint32_t(std::strtoul(line.c_str() + 6, nullptr, 10));
    }
    return 0;
}

std::optional<int> DecoderProcess::reapIfEnded(rusage* usage)
{
    // Already reaped: -1, as reap returns for a process that is no longer a child.
    if (pid_ <= 0)
        return -1;
    std::optional<int> status = reap(pid_, WNOHANG, usage);
    if (status)
        pid_ = -1;
    return status;
}

int DecoderProcess::killAndReap(rusage* usage)
{
    if (pid_ <= 0)
        return -1;
    kill(pid_, SIGKILL);
    // A blocking reap after SIGKILL; -1 when the process was reaped elsewhere.
    int status = reap(pid_, 0, usage).value_or(-1);
    pid_ = -1;
    return status;
}

} // namespace vextora
