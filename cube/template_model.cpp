#include "cube/template_model.h"

#include "cube/app_state.h"

#include <span>

namespace vextora {

const std::array<QualityChoice, 9> quality_choices { {
    { "100 (480kb file)", 200 },
    { "160 (1mb file)  ", 320 },
    { "254 (2.2mb file)", 508 },
    { "310 (4.4mb file)", 620 },
    { "420 (8.0mb file)", 840 },
    { "500 (11.4mb file)", 1000 },
    { "640 (18.7mb file)", 1280 },
    { "806 (29.6mb file)", 1612 },
    { "1250 (71.5mb file)", 2500 },
} };

using Slot = DibImage* AppState::*;

// The release order. The first six are the source faces, which the lock
// makes share one image.
static constexpr std::array<Slot, 20> release_order {
    &AppState::front_image, &AppState::rear_image, &AppState::top_image,
    &AppState::center_image, &AppState::left_image, &AppState::right_image,
    &AppState::template_image,
    &AppState::center_piece, &AppState::front_piece, &AppState::rear_piece,
    &AppState::left_side_piece, &AppState::right_side_piece,
    &AppState::top_left_corner, &AppState::top_right_corner,
    &AppState::bottom_left_corner, &AppState::bottom_right_corner,
    &AppState::bottom_flap, &AppState::top_flap, &AppState::right_flap, &AppState::left_flap,
};

static void release_slots(std::span<const Slot> slots)
{
    for (size_t i = 0; i < slots.size(); ++i) {
        DibImage* image = app.*slots[i];
        if (!image)
            continue;
        freeDibImage(image);
        for (size_t j = i; j < slots.size(); ++j) {
            if (app.*slots[j] == image)
                app.*slots[j] = nullptr;
        }
    }
}

void fill_slot(DibImage*& slot, DibImage* image)
{
    if (slot)
        freeDibImage(slot);
    slot = image;
}

void release_source_images()
{
    release_slots(std::span(release_order).first(6));
}

void init_template()
{
    setPointer(controls.wndmain, kWaitCursor);
    for (size_t i = 0; i < quality_choices.size(); ++i) {
        if (isChecked(controls.quality_radios[i])) {
            app.template_size = quality_choices[i].template_size;
            break;
        }
    }
    app.p = app.template_size / 4;
    const int p = app.p;

    // A surface left over from an earlier template would draw on freed memory.
    if (app.template_surface != kNoControl) {
        destroy(app.template_surface);
        app.template_surface = kNoControl;
    }
    fill_slot(app.template_image, allocDibImage(8 * p + 1, 8 * p + 1));
    for (Slot blank : { &AppState::left_side_piece, &AppState::top_left_corner, &AppState::bottom_left_corner,
             &AppState::right_side_piece, &AppState::top_right_corner, &AppState::bottom_right_corner,
             &AppState::center_piece, &AppState::front_piece })
        fill_slot(app.*blank, allocDibImage(2 * p, 2 * p));

    // Without a template there is nothing to draw on: the surface stays empty
    // and every drawing step skips it.
    if (app.template_image)
        app.template_surface = subClassControl(ControlKind::Pixmap, 0, app.template_image->handle);
}

void release_images()
{
    if (app.template_surface != kNoControl) {
        destroy(app.template_surface);
        app.template_surface = kNoControl;
    }
    release_slots(release_order);
}

} // namespace vextora
