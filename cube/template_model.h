// Making and releasing the working images: the template at the checked
// quality, the eight face-sized blanks, and the drawing surface over the
// template. The rebuild is always release_images, init_template, load_images.
#pragma once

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

} // namespace vextora
