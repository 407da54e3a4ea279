#include "cube/face_pipeline.h"

#include "cube/app_state.h"
#include "cube/face_cache.h"
#include "cube/main_window_controls.h"
#include "cube/template_model.h"
#include "imaging/dib_kit.h"
#include "imaging/polygon_map.h"
#include "imaging/tint.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace vextora {

const std::array<BgrColor, 6> face_tint_colors { {
    { 57, 203, 223 },
    { 57, 246, 35 },
    { 200, 0, 0 },
    { 0, 0, 200 },
    { 57, 120, 220 },
    { 126, 46, 234 },
} };

// The angles are in the program's own rounded units, not std::numbers::pi:
// the point lists must come out as those units make them.
static constexpr double kDegree = 0.0174533;
static constexpr double kFullTurn = 6.28318531;

static DibImage* solid_image(int width, int height, BgrColor colour)
{
    DibImage* image = allocDibImage(width, height);
    if (!image)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        uint8_t* pixel = dibRow(*image, y);
        for (int x = 0; x < width; ++x, pixel += 3) {
            pixel[0] = colour.b;
            pixel[1] = colour.g;
            pixel[2] = colour.r;
        }
    }
    return image;
}

[[noreturn]] static void front_picture_failed()
{
    showMessageBox("Can't load selected image", "Error", kMbIconError);
    release_images();
    endProgram(0);
}

// The colour "colorize to background" tints with: the template's pixel
// (2, 2), which the fill has just made the background colour.
static BgrColor template_background()
{
    if (app.template_image) {
        if (auto pixel = dibPixelAt(app.template_image, 2, 2))
            return *pixel;
    }
    return toBgr(app.bg_color);
}

static void copy_into(DibImage* piece, const DibImage* face)
{
    if (piece && face && piece->width == face->width && piece->height == face->height)
        copyDibPixels(piece, face);
}

static void turn_into(DibImage*& piece, const DibImage* face, int angle)
{
    // The blank goes first, so a turn at the largest size never has both.
    fill_slot(piece, nullptr);
    if (face)
        piece = rotateDibQuarter(face, angle, 0);
}

static void map_triangle(DibImage* corner, const DibImage* side, const PointPairs& points)
{
    if (corner && side)
        mapTexturedPolygon(corner, side, points, points);
}

// Points on a circle round the template's centre, clockwise on the screen
// from just right of and below the centre.
static PointList ring_points(int template_size, double step, double radius)
{
    PointList points;
    const double size = template_size;
    const double limit = kFullTurn + step / 2;
    for (double h = step / 2; h <= limit; h = h + step) {
        points.push_back(static_cast<int>(std::floor(std::cos(h) * size * radius)) + template_size);
        points.push_back(static_cast<int>(std::floor(std::sin(h) * size * radius)) + template_size);
    }
    return points;
}

PointList octagon_points_for(int template_size)
{
    const int last = 8 * (template_size / 4);
    PointList points = ring_points(template_size, kDegree * 45, 1.3);
    for (int& coordinate : points)
        coordinate = std::clamp(coordinate, 0, last);
    return points;
}

PointList guide_points_for(int template_size)
{
    return ring_points(template_size, kDegree * 90, 1.314);
}

void load_images()
{
    const int p = app.p;
    const int side = 2 * p;

    if (app.template_surface != kNoControl)
        setBackColor(app.template_surface, app.bg_color);

    // The lock is read first (nothing can change it while the pictures
    // load). Faces whose files haven't changed come from the last rebuild;
    // the others' decoders start together, the front's first, and each face
    // comes back already scaled to side x side.
    const bool locked = isChecked(cube_controls.lock_box);
    const size_t loaded_faces = locked ? 1 : face_slots.size();
    std::vector<std::string> names;
    for (size_t k = 0; k < loaded_faces; ++k)
        names.push_back(getCaptionOrContent(cube_controls.select_buttons[k]));
    // Whether the steps below change face k in place (the lock clears the
    // "vextora colorize" boxes before they are read).
    auto will_change = [&](size_t k) {
        return isChecked(cube_controls.flip_vertical_boxes[k]) || isChecked(cube_controls.flip_horizontal_boxes[k])
            || isChecked(cube_controls.colorize_background_boxes[k]) || (!locked && isChecked(cube_controls.colorize_scheme_boxes[k]));
    };
    std::optional<FaceLoads> loads;
    loads.emplace(names, side);
    fill_slot(app.front_image, loads->take(0, will_change(0)));
    if (!app.front_image) {
        loads.reset(); // the other decoders stopped and reaped before the message
        front_picture_failed();
    }
    if (locked) {
        setCheckedState(std::vector<ControlId>(cube_controls.colorize_scheme_boxes.begin(), cube_controls.colorize_scheme_boxes.end()), 0);
    } else {
        for (size_t k = 1; k < face_slots.size(); ++k) {
            DibImage* face = loads->take(k, will_change(k));
            // A face that can't be decoded is left blank in the background
            // colour; only the front picture is worth ending the program for.
            fill_slot(app.*face_slots[k], face ? face : solid_image(side, side, toBgr(app.bg_color)));
        }
    }
    loads.reset();

    // Each option goes through every face before the next option starts.
    for (size_t k = 0; k < loaded_faces; ++k) {
        if (app.*face_slots[k] && isChecked(cube_controls.flip_vertical_boxes[k]))
            flipDibRows(app.*face_slots[k]);
    }
    for (size_t k = 0; k < loaded_faces; ++k) {
        if (app.*face_slots[k] && isChecked(cube_controls.flip_horizontal_boxes[k]))
            mirrorDibImage(app.*face_slots[k]);
    }
    for (size_t k = 0; k < loaded_faces; ++k) {
        if (app.*face_slots[k] && isChecked(cube_controls.colorize_background_boxes[k]))
            tintDibImage(app.*face_slots[k], template_background());
    }
    if (!locked) {
        for (size_t k = 0; k < face_slots.size(); ++k) {
            if (app.*face_slots[k] && isChecked(cube_controls.colorize_scheme_boxes[k]))
                tintDibImage(app.*face_slots[k], face_tint_colors[k]);
        }
    } else {
        for (ImageSlot face : { &AppState::rear_image, &AppState::top_image, &AppState::center_image,
                 &AppState::left_image, &AppState::right_image })
            app.*face = app.front_image;
    }

    // The flaps reach one pixel beyond the top face: that column or row is black.
    if (const DibImage* top = app.top_image) {
        fill_slot(app.bottom_flap, cropDibImage(top, 0, 0, side, p));
        fill_slot(app.top_flap, cropDibImage(top, 0, p, side, side));
        fill_slot(app.right_flap, cropDibImage(top, 0, 0, side, side));
        fill_slot(app.left_flap, cropDibImage(top, p, 0, side, side));
    }

    copy_into(app.front_piece, app.front_image);
    copy_into(app.center_piece, app.center_image);
    turn_into(app.rear_piece, app.rear_image, 180);
    turn_into(app.left_side_piece, app.left_image, 270);
    turn_into(app.right_side_piece, app.right_image, 90);
    copy_into(app.top_left_corner, app.left_image);
    turn_into(app.bottom_left_corner, app.left_image, 180);
    copy_into(app.top_right_corner, app.right_image);
    turn_into(app.bottom_right_corner, app.right_image, 180);

    if (isChecked(cube_controls.split_corners_box)) {
        const double q = side;
        map_triangle(app.top_left_corner, app.left_side_piece, { { 0, 0 }, { 0, q }, { q, q }, { 0, 0 } });
        map_triangle(app.bottom_left_corner, app.left_side_piece, { { 0, q }, { q, 0 }, { 0, 0 }, { 0, q } });
        map_triangle(app.bottom_right_corner, app.right_side_piece, { { 0, 0 }, { q, q }, { q, 0 }, { 0, 0 } });
        map_triangle(app.top_right_corner, app.right_side_piece, { { q, 0 }, { q, q }, { 0, q }, { q, 0 } });
    }

    app.octogon_points = octagon_points_for(app.template_size);
    app.guide_points = guide_points_for(app.template_size);

    // Faces lent unchanged go back to be kept, out of every slot that holds them.
    for (size_t k = 0; k < loaded_faces; ++k) {
        DibImage* face = app.*face_slots[k];
        if (face && take_back_lent_face(k, face)) {
            for (ImageSlot slot : face_slots) {
                if (app.*slot == face)
                    app.*slot = nullptr;
            }
        }
    }
    release_source_images();
    app.changed = 0;
    revertPointer(cube_controls.wndmain);
}

static bool rebuilding = false;

bool rebuild_running() { return rebuilding; }

void rebuild_images()
{
    if (rebuilding)
        return;
    // Cleared however the rebuild ends, also when the program's end unwinds it.
    struct Running {
        Running() { rebuilding = true; }
        ~Running() { rebuilding = false; }
    } running;
    release_images();
    init_template();
    load_images();
}

} // namespace vextora
