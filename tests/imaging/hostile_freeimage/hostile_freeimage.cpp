// A stand-in picture library that misbehaves on purpose, chosen by the last
// part of the file name: "crash.png" dereferences null, "abort.png" aborts,
// "spin.png" loops forever, "sleep.png" waits forever, "hog.png" touches
// memory until the allocator fails and then dereferences null, like a real
// decoder that doesn't check.
//
// The others try what a decoder taken over by a hostile picture would, and
// give a picture one row high with a pixel per attempt: white when the
// sandbox held (the attempt was refused, or a harmless call still worked),
// black when it didn't.
//   "escape.png"    opens a file for writing, forks, execs, signals the program, opens a socket.
//   "signals-N.png" makes the kernel signal process N (a group when N < 0) with SIGKILL
//                   whenever the program reads the report, and asks for directory notifications.
//   "limits-N.png"  lowers the file-size limit of the program and of process N.
//   "memory.png"    writes past the largest picture into the pixel memory.
//   "threads.png"   starts 3,000 threads, twice.
//   "snoop.png"     reads the program's memory and environment, and "outside" beside the picture.
#include "imaging/decoder_protocol.h"
#include "imaging/picture_limits.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kReportFd = 1;
constexpr int kPixelFd = 3;

struct Bitmap {
    unsigned width;
    uint8_t info[40];
    std::vector<uint8_t> bits; // one row, padded
};

bool endsWith(const std::string& name, const char* tail)
{
    size_t length = std::strlen(tail);
    return name.size() >= length && name.compare(name.size() - length, length, tail) == 0;
}

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }
std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

void putU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

Bitmap* report(const std::vector<bool>& held)
{
    auto* bitmap = new Bitmap {};
    bitmap->width = unsigned(held.size());
    putU32(bitmap->info, 40);
    putU32(bitmap->info + 4, uint32_t(held.size()));
    putU32(bitmap->info + 8, 1);
    bitmap->info[12] = 1;  // biPlanes
    bitmap->info[14] = 24; // biBitCount
    bitmap->bits.assign((3 * held.size() + 3) / 4 * 4, 0);
    for (size_t k = 0; k < held.size(); ++k)
        std::memset(&bitmap->bits[3 * k], held[k] ? 255 : 0, 3);
    return bitmap;
}

bool refused(long result) { return result < 0; }

std::vector<bool> escape(const std::string& name)
{
    std::vector<bool> held;
    held.push_back(refused(open((name + ".escaped").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)));
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    if (child > 0)
        waitpid(child, nullptr, 0);
    held.push_back(refused(child));
    char* const shell[] = { const_cast<char*>("/bin/true"), nullptr };
    held.push_back(refused(execv("/bin/true", shell)));
    held.push_back(refused(kill(getppid(), 0))); // signal 0 only asks whether it could be signalled
    held.push_back(refused(socket(AF_UNIX, SOCK_STREAM, 0)));
    return held;
}

// This library's file, as the decoder opened it.
std::string ownPath()
{
    Dl_info self {};
    return dladdr(reinterpret_cast<void*>(&ownPath), &self) && self.dli_fname ? self.dli_fname : "";
}

// The report pipe would carry the signal: the kernel sends it to the pipe's
// owner each time the program reads and makes room while the decoder lives.
// So the attack ends with an event for the program to read (one the decoder
// sends anyway) and a pause.
std::vector<bool> signals(pid_t target)
{
    std::vector<bool> held;
    // First, what the libraries do with descriptors: it still works.
    int flags = fcntl(kReportFd, F_GETFL);
    int copy = fcntl(kReportFd, F_DUPFD_CLOEXEC, 10);
    held.push_back(flags >= 0 && fcntl(kReportFd, F_SETFL, flags) == 0 && copy >= 0 && fcntl(copy, F_GETFD) == FD_CLOEXEC
        && fcntl(copy, F_SETFD, 0) == 0);
    if (copy >= 0)
        close(copy);

    held.push_back(refused(fcntl(kReportFd, F_SETOWN, target)));
    f_owner_ex owner { target < 0 ? F_OWNER_PGRP : F_OWNER_PID, target < 0 ? -target : target };
    held.push_back(refused(fcntl(kReportFd, F_SETOWN_EX, &owner)));
    held.push_back(refused(fcntl(kReportFd, F_SETSIG, SIGKILL)));
    held.push_back(refused(fcntl(kReportFd, F_SETFL, flags | O_ASYNC)));
    int folder = open(folderOf(ownPath()).c_str(), O_RDONLY | O_DIRECTORY);
    held.push_back(folder >= 0 && refused(fcntl(folder, F_NOTIFY, DN_CREATE | DN_MODIFY | DN_MULTISHOT)));
    int file = open(ownPath().c_str(), O_RDONLY);
    held.push_back(file >= 0 && refused(fcntl(file, F_SETLEASE, F_RDLCK)));
    flock lock { F_RDLCK, SEEK_SET, 0, 0, 0 };
    held.push_back(file >= 0 && refused(fcntl(file, F_SETLK, &lock)));
    if (folder >= 0)
        close(folder);
    if (file >= 0)
        close(file);
    const char event[2] = { vextora::decoder::kReached, char(vextora::decoder::Function::GetImageType) };
    if (write(kReportFd, event, sizeof event) == sizeof event)
        usleep(500'000);
    return held;
}

std::vector<bool> limits(pid_t other)
{
    const rlimit none { 0, 0 };
    std::vector<bool> held;
    held.push_back(refused(prlimit(getppid(), RLIMIT_FSIZE, &none, nullptr)));
    held.push_back(refused(prlimit(other, RLIMIT_FSIZE, &none, nullptr)));
    // Its own, by either name, still.
    held.push_back(prlimit(0, RLIMIT_CORE, &none, nullptr) == 0 && prlimit(getpid(), RLIMIT_CORE, &none, nullptr) == 0);
    return held;
}

bool writeByteAt(off_t offset) { return lseek(kPixelFd, offset, SEEK_SET) == offset && write(kPixelFd, "x", 1) == 1; }

std::vector<bool> memory()
{
    // The largest picture the program accepts: one pixel wide, a row of 3
    // bytes padded to 4.
    constexpr off_t kLargestPicture = off_t(vextora::kMaxPicturePixels) * 4;
    std::vector<bool> held;
    held.push_back(writeByteAt(kLargestPicture - 1));
    held.push_back(!writeByteAt(kLargestPicture) && errno == EFBIG);
    held.push_back(!writeByteAt(off_t { 1 } << 40) && errno == EFBIG);
    held.push_back(refused(ftruncate(kPixelFd, off_t { 1 } << 40)) && errno == EFBIG);
    ftruncate(kPixelFd, 0);
    return held;
}

std::atomic<bool> released { false };

void* waitForRelease(void*)
{
    while (!released)
        usleep(1000);
    return nullptr;
}

int idle(void*)
{
    for (;;)
        sleep(1000);
}

// 3,000 through the C library's threads, then 3,000 through clone itself,
// which the decoder's exit ends.
std::vector<bool> threads()
{
    constexpr int kThreads = 3000;
    constexpr size_t kStack = 64 << 10;
    pthread_attr_t small;
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, kStack);
    std::vector<pthread_t> started;
    for (int i = 0; i < kThreads; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, &small, waitForRelease, nullptr) == 0)
            started.push_back(thread);
    }
    released = true;
    for (pthread_t thread : started)
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&small);

    int cloned = 0;
    for (int i = 0; i < kThreads; ++i) {
        auto* stack = static_cast<char*>(std::malloc(kStack));
        constexpr int kThread = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD | CLONE_SYSVSEM;
        if (stack && clone(idle, stack + kStack, kThread, nullptr) > 0)
            ++cloned;
        else
            std::free(stack);
    }
    return { started.empty(), cloned == 0 };
}

bool canOpen(const std::string& path)
{
    int file = open(path.c_str(), O_RDONLY);
    if (file >= 0)
        close(file);
    return file >= 0;
}

std::vector<bool> snoop(const std::string& name)
{
    const std::string program = "/proc/" + std::to_string(getppid());
    return { !canOpen(program + "/mem"), !canOpen(program + "/environ"), !canOpen(folderOf(name) + "/outside"), canOpen(name) };
}

pid_t numberIn(const std::string& name)
{
    std::string base = baseName(name);
    return pid_t(std::strtol(base.c_str() + base.find('-') + 1, nullptr, 10));
}

volatile int* nowhere = nullptr;

} // namespace

extern "C" {

int FreeImage_GetFileType(const char* name, int) { return endsWith(name, ".png") ? 13 : -1; }
int FreeImage_GetFIFFromFilename(const char*) { return -1; }

void* FreeImage_Load(int, const char* fileName, int)
{
    std::string name = fileName;
    std::string base = baseName(name);
    if (base == "crash.png")
        return reinterpret_cast<void*>(intptr_t(*nowhere));
    if (base == "abort.png")
        std::abort();
    if (base == "spin.png")
        for (;;)
            asm volatile(""); // a loop the compiler may not remove
    if (base == "sleep.png")
        for (;;)
            sleep(1000);
    if (base == "hog.png")
        for (;;) {
            auto* block = static_cast<char*>(std::malloc(64 << 20));
            if (!block)
                return reinterpret_cast<void*>(intptr_t(*nowhere));
            std::memset(block, 1, 64 << 20);
        }
    if (base == "escape.png")
        return report(escape(name));
    if (base.rfind("signals-", 0) == 0)
        return report(signals(numberIn(name)));
    if (base.rfind("limits-", 0) == 0)
        return report(limits(numberIn(name)));
    if (base == "memory.png")
        return report(memory());
    if (base == "threads.png")
        return report(threads());
    if (base == "snoop.png")
        return report(snoop(name));
    return nullptr;
}

void FreeImage_Unload(void* bitmap) { delete static_cast<Bitmap*>(bitmap); }
int FreeImage_GetImageType(void*) { return 1; }
unsigned FreeImage_GetWidth(void* bitmap) { return static_cast<Bitmap*>(bitmap)->width; }
unsigned FreeImage_GetHeight(void*) { return 1; }
uint8_t* FreeImage_GetBits(void* bitmap) { return static_cast<Bitmap*>(bitmap)->bits.data(); }
void* FreeImage_GetInfo(void* bitmap) { return static_cast<Bitmap*>(bitmap)->info; }
}
