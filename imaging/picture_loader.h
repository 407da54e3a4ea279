// Picture files in: any format the FreeImage library decodes becomes a new
// 24-bit top-down DibImage of the picture's size, upright. The library is
// opened at the first picture load, each function looked up when a load first
// reaches it; a missing library or function is a fatal error (codes 465, 464,
// 463), and so is a decoder program that is missing or can't be run (465,
// naming it). The decoding itself runs in decoder processes (decoder_client.h), so a
// picture that crashes or hangs the library, or exhausts its memory, gives
// nullptr and the program goes on. Pictures above kMaxPicturePixels give
// nullptr, refused from their header where the format allows.
#pragma once

#include "imaging/dib_image.h"

#include <memory>
#include <string>
#include <vector>

namespace vextora {

class DecoderBatch;

// Names the library; opens nothing yet. Called once at start-up, before the
// main window is built. Registering again forgets every binding; tests use it
// to name a library that is missing or lacks functions.
void registerPictureLoader(const std::string& libraryName = "libfreeimage.so.3");

// A new image owned by the caller, or nullptr when the file can't be read.
DibImage* loadImageFile(const std::string& fileName);

// Pictures decoded side by side, as many at once as the processors and the
// memory allow, started in the order of the names: each as loadImageFile
// gives it or, with a face side, already scaled to side x side as
// stretchDibImage would scale it. take(i) waits for picture i and hands it to
// the caller (nullptr when it can't be read). The library functions the loads
// reach are bound in the order of the names, as one load after another would
// bind them, so take(i) first finishes the pictures before i. Pictures not
// taken by the time the loads go are stopped, their decoders reaped and their
// images released.
class PictureLoads {
public:
    explicit PictureLoads(const std::vector<std::string>& fileNames, int faceSide = 0);
    ~PictureLoads();
    PictureLoads(const PictureLoads&) = delete;
    PictureLoads& operator=(const PictureLoads&) = delete;

    DibImage* take(size_t index);

private:
    std::unique_ptr<DecoderBatch> batch_;
    std::vector<DibImage*> finished_; // pictures done but not taken yet
    size_t bound_ = 0; // the pictures before this one are done and their functions bound
};

// The same as loadImageFile on each name in turn, images in the same order,
// but the files are decoded side by side.
std::vector<DibImage*> loadImageFiles(const std::vector<std::string>& fileNames);

} // namespace vextora
