#include "imaging/decoder/sandbox.h"

#include "imaging/decoder/file_access.h"
#include "imaging/decoder/library_threads.h"
#include "imaging/picture_limits.h"

#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <initializer_list>
#include <optional>
#include <vector>

namespace vextora::decoder {

namespace {

#if defined(__x86_64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
#error "the decoder's system-call filter knows x86-64 and AArch64 only"
#endif

// The largest pixel file a decoder may write, and so the most memory it can
// hold in it: the largest picture the program accepts, one pixel wide, each
// 3-byte row padded to 4.
constexpr uint64_t kLargestPixelFile = uint64_t(kMaxPicturePixels) * 4;

constexpr uint32_t kAllow = SECCOMP_RET_ALLOW;
constexpr uint32_t kRefuse = SECCOMP_RET_ERRNO | EPERM;

constexpr uint32_t argumentLowWord(int index)
{
    return uint32_t(offsetof(seccomp_data, args) + 8 * size_t(index)); // little-endian: low word first
}

// Rules are tested one after another: "if nr == N { body }", every body
// ending in a return, so the program is a flat list without back-patching.
class FilterBuilder {
public:
    FilterBuilder()
    {
        add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
        add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0));
        add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
        add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    }

    void allow(long nr) { rule(nr, { BPF_STMT(BPF_RET | BPF_K, kAllow) }); }

    // The test looks at one argument and falls through to allow, or jumps
    // one further to refuse.
    void allowIf(long nr, int argument, std::initializer_list<sock_filter> test)
    {
        std::vector<sock_filter> body { BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argumentLowWord(argument)) };
        body.insert(body.end(), test);
        body.push_back(BPF_STMT(BPF_RET | BPF_K, kAllow));
        body.push_back(BPF_STMT(BPF_RET | BPF_K, kRefuse));
        rule(nr, body);
    }

    void allowWithout(long nr, int argument, uint32_t bits) { allowIf(nr, argument, { BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, bits, 1, 0) }); }
    void allowIfEqual(long nr, int argument, uint32_t value) { allowIf(nr, argument, { BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 1) }); }

    // Allowed when the argument is one of `values`, or is `guarded.value` while
    // argument `guarded.argument` has none of `guarded.forbiddenBits`.
    struct Guarded {
        uint32_t value;
        int argument;
        uint32_t forbiddenBits;
    };
    void allowIfOneOf(long nr, int argument, std::initializer_list<uint32_t> values, std::optional<Guarded> guarded = {})
    {
        const auto count = uint8_t(values.size());
        std::vector<sock_filter> body { BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argumentLowWord(argument)) };
        if (guarded) {
            // Another value skips to the list; this one is refused with a forbidden bit, else allowed.
            body.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, guarded->value, 0, 2));
            body.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argumentLowWord(guarded->argument)));
            body.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, guarded->forbiddenBits, count, uint8_t(count + 1)));
        }
        uint8_t toAllow = count;
        for (uint32_t value : values)
            body.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, toAllow--, 0));
        body.push_back(BPF_STMT(BPF_RET | BPF_K, kRefuse));
        body.push_back(BPF_STMT(BPF_RET | BPF_K, kAllow));
        rule(nr, body);
    }

    std::vector<sock_filter> finish()
    {
        add(BPF_STMT(BPF_RET | BPF_K, kRefuse));
        return program_;
    }

private:
    void add(sock_filter instruction) { program_.push_back(instruction); }

    void rule(long nr, const std::vector<sock_filter>& body)
    {
        // A body may load an argument: it always returns, so the number stays in A for the next rule.
        add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(nr), 0, uint8_t(body.size())));
        for (const sock_filter& instruction : body)
            add(instruction);
    }

    std::vector<sock_filter> program_;
};

std::vector<sock_filter> decoderFilter(pid_t self)
{
    FilterBuilder filter;
    // What a picture library and its C and C++ runtimes use. No clone, not
    // even for a thread: the libraries run on one (library_threads.h), and
    // nothing in the kernel caps the threads of one process short of the
    // process ids or the memory of every user running out.
    for (long nr : {
             SYS_read, SYS_readv, SYS_pread64, SYS_preadv, SYS_write, SYS_writev, SYS_lseek, SYS_close,
             SYS_fstat, SYS_newfstatat, SYS_statx, SYS_faccessat, SYS_readlinkat, SYS_getcwd, SYS_getdents64,
             SYS_dup, SYS_dup3, SYS_ftruncate,
             SYS_mmap, SYS_munmap, SYS_mremap, SYS_mprotect, SYS_madvise, SYS_brk,
             SYS_futex, SYS_set_robust_list, SYS_get_robust_list, SYS_rseq, SYS_set_tid_address, SYS_membarrier,
             SYS_rt_sigaction, SYS_rt_sigprocmask, SYS_rt_sigreturn, SYS_sigaltstack,
             SYS_exit, SYS_exit_group, SYS_getpid, SYS_gettid, SYS_getppid,
             SYS_getuid, SYS_geteuid, SYS_getgid, SYS_getegid,
             SYS_clock_gettime, SYS_clock_getres, SYS_clock_nanosleep, SYS_nanosleep, SYS_gettimeofday,
             SYS_sched_yield, SYS_sched_getaffinity, SYS_getrandom, SYS_getrlimit, SYS_uname,
             SYS_sysinfo,
#if defined(__x86_64__)
             SYS_stat, SYS_lstat, SYS_access, SYS_readlink, SYS_dup2, SYS_time, SYS_arch_prctl,
#endif
         })
        filter.allow(nr);

    constexpr uint32_t kWritingFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;
    filter.allowWithout(SYS_openat, 2, kWritingFlags);
#if defined(__x86_64__)
    filter.allowWithout(SYS_open, 1, kWritingFlags);
#endif
    // Descriptor and status flags and copies. Not an owner, a signal or
    // O_ASYNC: through them the kernel would signal any process of the user
    // when the program reads the report. Nor leases, directory
    // notifications, locks or seals, which no library here uses.
    filter.allowIfOneOf(SYS_fcntl, 1, { F_DUPFD, F_DUPFD_CLOEXEC, F_GETFD, F_SETFD, F_GETFL }, FilterBuilder::Guarded { F_SETFL, 2, O_ASYNC });
    // Its own limits only: another process's could be lowered until its next
    // write kills it.
    filter.allowIfOneOf(SYS_prlimit64, 0, { 0, uint32_t(self) });
    // abort() signals itself; nobody else may be signalled.
    filter.allowIfEqual(SYS_tgkill, 0, uint32_t(self));
    filter.allowIfEqual(SYS_kill, 0, uint32_t(self));
    return filter.finish();
}

bool setLimit(int resource, rlim_t value)
{
    rlimit limit { value, value };
    return setrlimit(resource, &limit) == 0;
}

// A decoder of root's would pass over every process's dumpable mark with
// CAP_SYS_PTRACE. It keeps only the right to read any file, as the picture
// may belong to another user.
bool dropCapabilities()
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct held[2] {};
    if (syscall(SYS_capget, &header, held) != 0)
        return false;
    __user_cap_data_struct kept[2] {};
    kept[0].permitted = held[0].permitted & (1u << CAP_DAC_READ_SEARCH);
    kept[0].effective = kept[0].permitted;
    return syscall(SYS_capset, &header, kept) == 0;
}

} // namespace

bool enterSandbox(pid_t expectedParent, const Limits& limits, const std::string& pictureName, const std::string& libraryPath)
{
    // Dies with the program; a parent already gone leaves nobody to hand the picture to.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != expectedParent)
        return false;
    // First to go when the system runs out of memory, before the program.
    int oomScore = open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
    if (oomScore < 0 || write(oomScore, "1000", 4) != 4) {
        if (oomScore >= 0)
            close(oomScore);
        return false;
    }
    close(oomScore);
    rlimit cpu { limits.cpuSeconds, limits.cpuSeconds + 1 }; // SIGXCPU first, then SIGKILL
    // The pixel memfd is memory that no address-space limit counts; a write
    // past the file-size limit fails with EFBIG instead of killing the decoder.
    if (!setLimit(RLIMIT_AS, limits.addressSpaceBytes) || setrlimit(RLIMIT_CPU, &cpu) != 0 || !setLimit(RLIMIT_CORE, 0)
        || !setLimit(RLIMIT_NOFILE, 64) || !setLimit(RLIMIT_FSIZE, kLargestPixelFile) || signal(SIGXFSZ, SIG_IGN) == SIG_ERR
        || prctl(PR_SET_DUMPABLE, 0) != 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || !dropCapabilities())
        return false;
    keepLibrariesSingleThreaded();
    if (!confineFileReads(pictureName, libraryPath))
        return false;

    std::vector<sock_filter> program = decoderFilter(getpid());
    if (program.size() > USHRT_MAX)
        return false;
    sock_fprog filter { static_cast<unsigned short>(program.size()), program.data() };
    return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

} // namespace vextora::decoder
