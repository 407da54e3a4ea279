// The faces of a rebuild, each taken from the rebuild before when its
// picture file and the face size have not changed, else decoded (all the
// decoders starting together, in face order). A face is taken from before
// only when the file is the very same: a regular file whose device, inode,
// size, and modification and status-change times (to the nanosecond) are
// those it had when it was decoded, at the same face size. Anything else is
// decoded anew, so a picture rewritten in place, even with its modification
// time put back, shows its new contents. Only faces that decoded are kept,
// at the current face size only, one per face.
#pragma once

#include "imaging/dib_image.h"
#include "imaging/picture_loader.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vextora {

struct PictureFileIdentity {
    dev_t device;
    ino_t inode;
    off_t size;
    int64_t modifiedNs;
    int64_t changedNs;
    friend bool operator==(const PictureFileIdentity&, const PictureFileIdentity&) = default;
};

// nullopt for a file that isn't there or isn't a regular file: its contents
// could change with nothing of this changing.
std::optional<PictureFileIdentity> identify_picture_file(const std::string& path);

class FaceLoads {
public:
    // fileNames[k] is face k's picture, in face order from the front.
    FaceLoads(const std::vector<std::string>& fileNames, int side);

    // Face k, side x side, an image owned by the caller; nullptr when its
    // picture can't be decoded. Taking a face waits for those before it. A
    // face the caller won't change (will_change false) is the kept face
    // itself, lent without a copy: hand it back unchanged through
    // take_back_lent_face before it is released, or it is decoded anew next
    // time.
    DibImage* take(size_t face, bool will_change);

private:
    int side_;
    std::vector<std::string> fileNames_;
    std::vector<std::optional<PictureFileIdentity>> identities_;
    std::vector<size_t> decodedAs_; // each face's place among the decoded, or kKept
    std::optional<PictureLoads> decoded_;
    static constexpr size_t kKept = SIZE_MAX;
};

// Face k's lent image back among the kept faces, which then own it; false
// (the image stays the caller's) when face k has nothing lent out.
bool take_back_lent_face(size_t face, DibImage* image);

// Forgets every kept face: the next rebuild decodes all.
void forget_kept_faces();

} // namespace vextora
