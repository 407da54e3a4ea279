#include "cube/face_cache.h"

#include <sys/stat.h>

#include <array>

namespace vextora {

namespace {

struct KeptFace {
    std::string fileName;
    PictureFileIdentity identity;
    int side;
    ImagePtr face; // empty while lent out
};

// One per face, in face order.
std::array<std::optional<KeptFace>, 6> kept;

int64_t nanoseconds(const timespec& time) { return int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

} // namespace

std::optional<PictureFileIdentity> identify_picture_file(const std::string& path)
{
    struct stat file {};
    if (stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return std::nullopt;
    return PictureFileIdentity { file.st_dev, file.st_ino, file.st_size, nanoseconds(file.st_mtim), nanoseconds(file.st_ctim) };
}

FaceLoads::FaceLoads(const std::vector<std::string>& fileNames, int side)
    : side_(side), fileNames_(fileNames), decodedAs_(fileNames.size(), kKept)
{
    std::vector<std::string> toDecode;
    for (size_t k = 0; k < fileNames.size(); ++k) {
        // Looked at before its decoder reads it: a change from here on shows at the next rebuild.
        identities_.push_back(identify_picture_file(fileNames[k]));
        std::optional<KeptFace>& face = kept.at(k);
        if (face && face->side != side)
            face.reset();
        if (!face || !face->face || !identities_[k] || face->fileName != fileNames[k] || face->identity != *identities_[k]) {
            decodedAs_[k] = toDecode.size();
            toDecode.push_back(fileNames[k]);
        }
    }
    if (!toDecode.empty())
        decoded_.emplace(toDecode, side);
}

// A face the rebuild changes in place is kept as a copy; one it leaves as it
// is goes to its slot alone and comes back at the end of the rebuild, so
// that the largest faces are not held twice.
DibImage* FaceLoads::take(size_t k, bool will_change)
{
    std::optional<KeptFace>& face = kept.at(k);
    if (decodedAs_[k] == kKept)
        return will_change ? cloneDibImage(face->face.get()) : face->face.release();
    DibImage* image = decoded_->take(decodedAs_[k]);
    face.reset();
    if (image && identities_[k]) {
        DibImage* copy = will_change ? cloneDibImage(image) : nullptr;
        if (copy || !will_change)
            face = KeptFace { fileNames_[k], *identities_[k], side_, ImagePtr(copy) };
    }
    return image;
}

bool take_back_lent_face(size_t k, DibImage* image)
{
    std::optional<KeptFace>& face = kept.at(k);
    if (!face || face->face || !image || image->width != face->side || image->height != face->side)
        return false;
    face->face.reset(image);
    return true;
}

void forget_kept_faces()
{
    for (std::optional<KeptFace>& face : kept)
        face.reset();
}

} // namespace vextora
