// One decoder process and the descriptors the program holds to it: the read
// end of its report pipe, the socket that lets it go on past its header, and
// the memfd its pixels come back in (decoder_protocol.h). Whoever holds a DecoderProcess owns the process: when
// it goes, a decoder not yet reaped is killed and reaped, and the descriptors
// close with it.
#pragma once

#include "imaging/unique_fd.h"

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>

#include <optional>
#include <string>
#include <vector>

namespace vextora {

class DecoderProcess {
public:
    // Starts `program` with `arguments` (argv[0] first) and `environment`;
    // nullopt with errno set when it can't be started.
    static std::optional<DecoderProcess> start(const std::string& program, const std::vector<std::string>& arguments,
        char* const* environment);

    DecoderProcess(DecoderProcess&& other) noexcept;
    DecoderProcess& operator=(DecoderProcess&& other) noexcept;
    ~DecoderProcess();

    pid_t pid() const { return pid_; }
    int reportFd() const { return report_.get(); } // -1 once closed
    int pixelFd() const { return pixels_.get(); }
    void closeReport() { report_.reset(); }

    // Lets a decoder waiting after its header go on; false when it is gone.
    bool letGoOn();

    // Lowers its CPU-time limit (SIGXCPU, then a second later SIGKILL).
    void limitCpuSeconds(unsigned seconds);

    // Its largest resident memory so far in KiB, 0 when it can't be read.
    uint32_t peakResidentKb() const;

    // The exit status once it has ended and is reaped, -1 when it ended but
    // someone else reaped it; nullopt while it runs. `usage` gets what it used.
    std::optional<int> reapIfEnded(rusage* usage = nullptr);

    // Kills it, then reaps it: its exit status as reapIfEnded gives it.
    int killAndReap(rusage* usage = nullptr);

private:
    DecoderProcess(pid_t pid, UniqueFd report, UniqueFd goOn, UniqueFd pixels);

    pid_t pid_ = -1; // -1 once reaped
    UniqueFd report_;
    UniqueFd goOn_;
    UniqueFd pixels_;
};

} // namespace vextora
