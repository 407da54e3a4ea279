#include "cube/template_model.h"

#include "cube/app_state.h"
#include "cube/main_window_controls.h"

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

static void release_slots(std::span<const ImageSlot> slots)
{
    for (size_t i = 0; i < slots.size(); ++i) {
        DibImage* image = app.*slots[i];
        if (!image)
            continue;
        // Every slot that shares the image lets go of it before it is freed.
        for (size_t j = i; j < slots.size(); ++j) {
            if (app.*slots[j] == image)
                app.*slots[j] = nullptr;
        }
        freeDibImage(image);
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
    release_slots(std::span(image_slots).first(6));
}

void init_template()
{
    setPointer(cube_controls.wndmain, kWaitCursor);
    for (size_t i = 0; i < quality_choices.size(); ++i) {
        if (isChecked(cube_controls.quality_radios[i])) {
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
    for (ImageSlot blank : { &AppState::left_side_piece, &AppState::top_left_corner, &AppState::bottom_left_corner,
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
    release_slots(image_slots);
}

void clear_image_slots()
{
    for (ImageSlot slot : image_slots)
        app.*slot = nullptr;
}

} // namespace vextora
