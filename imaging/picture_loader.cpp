#include "imaging/picture_loader.h"

#include "imaging/decoder_client.h"
#include "imaging/fatal_error.h"
#include "imaging/process_privacy.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <utility>

namespace vextora {

namespace {

using decoder::Function;

// The library as this process binds it. The decoders do the calls; each
// function they reach is bound here too, so that a missing library or
// function is this program's own fatal error, at the same moment as if it
// had made the call itself.
struct Library {
    std::string name = "libfreeimage.so.3";
    void* handle = nullptr;
    std::array<bool, decoder::kFunctionCount> bound {};
};

Library library;

void* openedLibrary()
{
    if (!library.handle) {
        library.handle = dlopen(library.name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library.handle)
            raiseFatalError(465, "Couldn't find DLL '" + library.name + "'");
    }
    return library.handle;
}

void bind(Function function)
{
    auto index = size_t(function);
    if (library.bound[index])
        return;
    const char* name = decoder::functionName(function);
    if (!dlsym(openedLibrary(), name)) {
        if (function == Function::Unload) // the one without a result
            raiseFatalError(463, std::string("Couldn't link to C procedure '") + name + "'");
        raiseFatalError(464, std::string("Couldn't link to C function '") + name + "'");
    }
    library.bound[index] = true;
}

// The file the decoders open: the one this process found under the name.
std::string openedLibraryPath()
{
    link_map* map = nullptr;
    if (dlinfo(openedLibrary(), RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
        return map->l_name;
    return library.name;
}

// Without its decoder the program can read no picture at all: as fatal as
// a missing library, and noticed at the same moment.
void requireDecoder()
{
    const std::string& program = decoderProgram();
    struct stat file {};
    if (stat(program.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || access(program.c_str(), X_OK) != 0)
        raiseFatalError(465, "Couldn't find program '" + (program.empty() ? std::string(VEXTORA_DECODER_FROM_PROGRAM) : program) + "'");
}

} // namespace

void registerPictureLoader(const std::string& libraryName)
{
    makeProcessPrivate();
    library = Library { libraryName, nullptr, {} };
}

PictureLoads::PictureLoads(const std::vector<std::string>& fileNames, int faceSide)
    : finished_(fileNames.size(), nullptr)
{
    if (fileNames.empty())
        return;
    const std::string libraryPath = openedLibraryPath();
    requireDecoder();
    batch_ = std::make_unique<DecoderBatch>(libraryPath, fileNames, faceSide);
}

PictureLoads::~PictureLoads()
{
    for (DibImage* image : finished_) {
        if (image)
            freeDibImage(image);
    }
}

DibImage* PictureLoads::take(size_t index)
{
    for (; bound_ <= index; ++bound_) {
        DecoderOutcome outcome = batch_->take(bound_);
        for (Function function : outcome.reached)
            bind(function);
        if (outcome.missing) {
            bind(*outcome.missing);
            if (outcome.image) // the decoder saw another library than ours
                freeDibImage(outcome.image);
            outcome.image = nullptr;
        }
        finished_[bound_] = outcome.image;
    }
    return std::exchange(finished_[index], nullptr);
}

std::vector<DibImage*> loadImageFiles(const std::vector<std::string>& fileNames)
{
    PictureLoads loads(fileNames);
    std::vector<DibImage*> images;
    for (size_t i = 0; i < fileNames.size(); ++i)
        images.push_back(loads.take(i));
    return images;
}

DibImage* loadImageFile(const std::string& fileName)
{
    return loadImageFiles({ fileName }).front();
}

} // namespace vextora
