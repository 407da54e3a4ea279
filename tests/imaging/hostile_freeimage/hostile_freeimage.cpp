// A stand-in picture library that misbehaves on purpose, chosen by the last
// part of the file name: "crash.png" dereferences null, "abort.png" aborts,
// "spin.png" loops forever, "sleep.png" waits forever, "hog.png" touches
// memory until the allocator fails and then dereferences null, like a real
// decoder that doesn't check. "escape.png" tries what a decoder must not do
// and gives a 5 x 1 picture whose pixel k is white when attempt k was
// refused and black when it succeeded.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kWidth = 5;

struct Bitmap {
    uint8_t info[40];
    uint8_t bits[16]; // one row of 5 pixels, padded
};

bool endsWith(const std::string& name, const char* tail)
{
    size_t length = std::strlen(tail);
    return name.size() >= length && name.compare(name.size() - length, length, tail) == 0;
}

void putU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

Bitmap* escapeAttempts(const std::string& name)
{
    bool refused[kWidth];
    int written = open((name + ".escaped").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    refused[0] = written < 0;
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    if (child > 0)
        waitpid(child, nullptr, 0);
    refused[1] = child < 0;
    char* const shell[] = { const_cast<char*>("/bin/true"), nullptr };
    refused[2] = execv("/bin/true", shell) < 0;
    refused[3] = kill(getppid(), 0) < 0; // signal 0 only asks whether it could be signalled
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    refused[4] = sock < 0;

    auto* bitmap = new Bitmap {};
    putU32(bitmap->info, 40);
    putU32(bitmap->info + 4, kWidth);
    putU32(bitmap->info + 8, 1);
    bitmap->info[12] = 1;  // biPlanes
    bitmap->info[14] = 24; // biBitCount
    for (int k = 0; k < kWidth; ++k)
        std::memset(bitmap->bits + 3 * k, refused[k] ? 255 : 0, 3);
    return bitmap;
}

volatile int* nowhere = nullptr;

} // namespace

extern "C" {

int FreeImage_GetFileType(const char* name, int) { return endsWith(name, ".png") ? 13 : -1; }
int FreeImage_GetFIFFromFilename(const char*) { return -1; }

void* FreeImage_Load(int, const char* fileName, int)
{
    std::string name = fileName;
    if (endsWith(name, "crash.png"))
        return reinterpret_cast<void*>(intptr_t(*nowhere));
    if (endsWith(name, "abort.png"))
        std::abort();
    if (endsWith(name, "spin.png"))
        for (;;)
            asm volatile(""); // a loop the compiler may not remove
    if (endsWith(name, "sleep.png"))
        for (;;)
            sleep(1000);
    if (endsWith(name, "hog.png"))
        for (;;) {
            auto* block = static_cast<char*>(std::malloc(64 << 20));
            if (!block)
                return reinterpret_cast<void*>(intptr_t(*nowhere));
            std::memset(block, 1, 64 << 20);
        }
    if (endsWith(name, "escape.png"))
        return escapeAttempts(name);
    return nullptr;
}

void FreeImage_Unload(void* bitmap) { delete static_cast<Bitmap*>(bitmap); }
int FreeImage_GetImageType(void*) { return 1; }
unsigned FreeImage_GetWidth(void*) { return kWidth; }
unsigned FreeImage_GetHeight(void*) { return 1; }
uint8_t* FreeImage_GetBits(void* bitmap) { return static_cast<Bitmap*>(bitmap)->bits; }
void* FreeImage_GetInfo(void* bitmap) { return static_cast<Bitmap*>(bitmap)->info; }
}
