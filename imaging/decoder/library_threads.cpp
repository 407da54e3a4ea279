#include "imaging/decoder/library_threads.h"

#include <dlfcn.h>

#include <cstdlib>

namespace vextora::decoder {

namespace {

// WebP's worker and its table of operations, laid out as the library has
// them since version 0.5.
enum WorkerStatus : int { kNotOk = 0, kOk, kWorking };

struct WebpWorker {
    void* implementation;
    WorkerStatus status;
    int (*hook)(void* data1, void* data2);
    void* data1;
    void* data2;
    int hadError;
};

struct WebpWorkerInterface {
    void (*init)(WebpWorker*);
    int (*reset)(WebpWorker*);
    int (*sync)(WebpWorker*);
    void (*launch)(WebpWorker*);
    void (*execute)(WebpWorker*);
    void (*end)(WebpWorker*);
};

void initWorker(WebpWorker* worker) { *worker = WebpWorker { nullptr, kNotOk, nullptr, nullptr, nullptr, 0 }; }

int syncWorker(WebpWorker* worker) { return !worker->hadError; }

int resetWorker(WebpWorker* worker)
{
    worker->hadError = 0;
    if (worker->status < kOk)
        worker->status = kOk;
    return 1;
}

// Launching a job runs it at once: by the next sync it has always finished.
void executeWorker(WebpWorker* worker)
{
    if (worker->hook)
        worker->hadError |= !worker->hook(worker->data1, worker->data2);
}

void endWorker(WebpWorker* worker) { worker->status = kNotOk; }

constexpr WebpWorkerInterface kCallingThreadWorker { initWorker, resetWorker, syncWorker, executeWorker, executeWorker, endWorker };

} // namespace

void keepLibrariesSingleThreaded()
{
    // OpenMP's teams, camera raw pictures' demosaicing among them: one thread.
    setenv("OMP_THREAD_LIMIT", "1", 1);
    // Without it, OpenJPEG starts no thread pool.
    unsetenv("OPJ_NUM_THREADS");
}

void runLibraryWorkersOnCallingThread(void* library)
{
    using SetInterface = int(const WebpWorkerInterface*);
    if (auto* setInterface = reinterpret_cast<SetInterface*>(dlsym(library, "WebPSetWorkerInterface")))
        setInterface(&kCallingThreadWorker);
}

} // namespace vextora::decoder
