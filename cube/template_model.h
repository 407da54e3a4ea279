// Making and releasing the working images: the template at the checked
// quality, the eight face-sized blanks, and the drawing surface over the
// template. The rebuild is always release_images, init_template, load_images.
// An image belongs to its slot in `app`; a slot releases what it holds before
// it takes a new image, and an image held by several slots is released once.
#pragma once

#include "imaging/dib_image.h"

#include <array>

namespace vextora {

struct QualityChoice {
    const char* caption;
    int template_size;
};

// The nine quality radio buttons, top to bottom.
extern const std::array<QualityChoice, 9> quality_choices;

void init_template();
void release_images();

// Marks all twenty slots empty without releasing anything: the start, before
// any image exists.
void clear_image_slots();

// Puts `image` (which may be nullptr) into the slot, releasing the slot's old image first.
void fill_slot(DibImage*& slot, DibImage* image);

// Releases the six source faces in the order front, rear, top, center,
// left, right; an image held by several of them (the lock) is released once.
void release_source_images();

} // namespace vextora
