/*
 * Draws the net onto the template surface in layers, each covering the ones drawn before it.
 * compose_net first runs a rebuild when app.changed is set. It then reads the surface, p and the
 * guide points from app and draws only the layers whose boxes are checked. Every position is a
 * multiple of p on an 8p square, where each face piece is 2p wide and each flap is p deep.
 */
#include "cube/net_composition.h"

#include "cube/app_state.h"
#include "cube/main_window_controls.h"
#include "cube/face_pipeline.h"

#include <cmath>
#include <string>

namespace vextora {

// ColorValue packs r + 256 g + 65536 b, as the AppState initialisers show, so 0xFFFFFF is white.
static constexpr ColorValue kBlack = 0;
static constexpr ColorValue kWhite = 0xFFFFFF;

static void paste(ControlId surface, const DibImage* piece, int x, int y, int x2, int y2)
{
    // A piece that could not be made is null and is skipped, so whatever is already drawn there
    // stays visible.
    if (piece)
        blitDibToControl(surface, piece, x, y, 0, 0, x2, y2);
}

static void draw_octagon(ControlId surface)
{
    // The same points are plotted twice: with octogon_color and flag 1, then in black with flag 0,
    // so the black pass lands on top.
    storePenColor(surface, app.octogon_color);
    plotPolygon(surface, 1, app.octogon_points);
    storePenColor(surface, kBlack);
    plotPolygon(surface, 0, app.octogon_points);
}

static void draw_first_guides(ControlId surface, int p, int lo, int hi)
{
    storePenColor(surface, app.guide_color);
    plotPolygon(surface, 0, app.guide_points);
    // With p = 100, lines run at 200 and 600 in each direction, between lo and hi.
    plotLine(surface, lo, 6 * p, hi, 6 * p);
    plotLine(surface, 2 * p, lo, 2 * p, hi);
    plotLine(surface, lo, 2 * p, hi, 2 * p);
    plotLine(surface, 6 * p, lo, 6 * p, hi);
}

static void paste_pieces(ControlId surface, int p)
{
    const int f = 2 * p;
    // With p = 100, the center piece goes at (300, 300), 200 by 200. The top flap goes at (300,
    // 0), 200 wide and 100 deep, and the bottom flap at (300, 700).
    paste(surface, app.center_piece, 3 * p, 3 * p, f, f);
    paste(surface, app.top_flap, 3 * p, 0, f, p);
    paste(surface, app.bottom_flap, 3 * p, 7 * p, f, p);
    paste(surface, app.left_flap, 0, 3 * p, p, f);
    paste(surface, app.right_flap, 7 * p, 3 * p, p, f);
    paste(surface, app.front_piece, 3 * p, p, f, f);
    paste(surface, app.rear_piece, 3 * p, 5 * p, f, f);
    paste(surface, app.left_side_piece, p, 3 * p, f, f);
    // The corners and side pieces fill the 2p squares whose corners are at p, 3p and 5p. The
    // center column, at x 3p, holds front, center and rear.
    paste(surface, app.top_left_corner, p, p, f, f);
    paste(surface, app.bottom_left_corner, p, 5 * p, f, f);
    paste(surface, app.right_side_piece, 5 * p, 3 * p, f, f);
    paste(surface, app.top_right_corner, 5 * p, p, f, f);
    paste(surface, app.bottom_right_corner, 5 * p, 5 * p, f, f);
}

static void draw_white_mask(ControlId surface, int p)
{
    storePenColor(surface, kWhite);
    // Each list is closed by repeating its first point. The first four lists are triangles in the
    // corner squares; for example, this one runs from (p, p) to (3p, 3p) to (p, 3p). The last two
    // are the strips from 0 to p and from 7p to 8p, between rows 3p and 5p.
    plotPolygon(surface, 1, { p, p, 3 * p, 3 * p, p, 3 * p, p, p });
    plotPolygon(surface, 1, { p, 7 * p, 3 * p, 5 * p, p, 5 * p, p, 7 * p });
    plotPolygon(surface, 1, { 7 * p, p, 7 * p, 3 * p, 5 * p, 3 * p, 7 * p, p });
    plotPolygon(surface, 1, { 7 * p, 7 * p, 7 * p, 5 * p, 5 * p, 5 * p, 7 * p, 7 * p });
    plotPolygon(surface, 1, { 0, 3 * p, p, 3 * p, p, 5 * p, 0, 5 * p });
    plotPolygon(surface, 1, { 7 * p, 3 * p, 8 * p, 3 * p, 8 * p, 5 * p, 7 * p, 5 * p });
}

static void draw_second_guides(ControlId surface, int p, int lo, int hi)
{
    storePenColor(surface, app.guide_color);
    // Inner lines span only lo to hi. The border lines at 0 and 8p run the full width.
    for (int y : { p, 3 * p, 5 * p, 7 * p })
        plotLine(surface, lo, y, hi, y);
    plotLine(surface, 0, 8 * p, 8 * p, 8 * p);
    plotLine(surface, 0, 0, 8 * p, 0);
    for (int x : { p, 3 * p, 5 * p, 7 * p })
        plotLine(surface, x, lo, x, hi);
    plotLine(surface, 8 * p, 0, 8 * p, 8 * p);
    plotLine(surface, 0, 0, 0, 8 * p);
}

static void draw_info(ControlId surface, int p)
{
    // With p = 100, the labels sit at x 220 and 520, with the bottom row at y 785. The value 2p =
    // 200, each face's side, is printed at x 720.
    const double left = std::floor(2.2 * p);
    const double right = std::floor(5.2 * p);
    const double bottom = std::floor(7.85 * p);
    setPenPos(surface, 5, 5);
    drawTextAtPen(surface, std::string("Vextora! ") + version_text);
    setPenPos(surface, std::trunc(7.2 * p), 5);
    drawValueAtPen(surface, 2 * p);
    setPenPos(surface, left, 10);
    drawTextAtPen(surface, "*TL*");
    setPenPos(surface, left, bottom);
    drawTextAtPen(surface, "*BL*");
    setPenPos(surface, right, 10);
    drawTextAtPen(surface, "*TR*");
    setPenPos(surface, right, bottom);
    drawTextAtPen(surface, "*BR*");
}

void compose_net()
{
    if (app.changed)
        rebuild_images();
    const ControlId surface = app.template_surface;
    // When there is no surface, the rebuild still happens but nothing is drawn.
    if (surface == kNoControl)
        return;
    const int p = app.p;
    // The guide square's corners: hi is its first coordinate, lo its fifth.
    const int hi = app.guide_points[0];
    const int lo = app.guide_points[4];

    // The octagon and first guides are drawn under the pieces. The second guides are drawn over
    // the white mask.
    if (isChecked(cube_controls.draw_octogon_box))
        draw_octagon(surface);
    if (isChecked(cube_controls.draw_guides_box))
        draw_first_guides(surface, p, lo, hi);
    paste_pieces(surface, p);
    if (isChecked(cube_controls.white_mask_box))
        draw_white_mask(surface, p);
    if (isChecked(cube_controls.draw_guides_box))
        draw_second_guides(surface, p, lo, hi);
    if (isChecked(cube_controls.print_info_box))
        draw_info(surface, p);
}

} // namespace vextora
