// The main window on a real X server: where it and its controls stand, its
// tabs, and the pixels the toolkit draws, as the screen shows them.
#include "mini_window.h"

#include "toolkit/desktop/native_widgets.h"
#include "toolkit/toolkit_state.h"
#include "toolkit/toolkit_test_hooks.h"

namespace vextora::xtest {

namespace {

// An image whose every pixel differs from its neighbours, red far from blue.
ImagePtr patternImage(int width, int height)
{
    // Each pixel is three bytes in B, G, R order, the order patternAt reads back into a BgrColor.
    ImagePtr image(allocDibImage(width, height));
    for (int y = 0; y < height; ++y) {
        uint8_t* pixel = dibRow(*image, y);
        for (int x = 0; x < width; ++x, pixel += 3) {
            // For a width of 7, blue runs 20, 50, ..., 200 and stays within a byte; wider images
            // wrap through the uint8_t cast.
            pixel[0] = uint8_t(20 + 30 * x); // blue grows to the right
            // Each pixel's green differs from that of all four neighbours, so a one-pixel shift in
            // either direction shows.
            pixel[1] = uint8_t((x + y) % 2 ? 255 : 0); // a one-pixel checkerboard
            // For a height of 5, red runs 200, 165, 130, 95, 60.
            pixel[2] = uint8_t(200 - 35 * y); // red shrinks downwards
        }
    }
    return image;
}

BgrColor patternAt(const DibImage& image, int x, int y)
{
    const uint8_t* pixel = dibRow(image, y) + 3 * x;
    return { pixel[0], pixel[1], pixel[2] };
}

GtkWidget* coverWindowAt(int x, int y, int width, int height)
{
    // A popup window gets no frame from the window manager, so it lands exactly at x, y over the
    // view, and destroying it makes the platform repaint what it uncovers.
    GtkWidget* cover = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_move(GTK_WINDOW(cover), x, y);
    gtk_window_resize(GTK_WINDOW(cover), width, height);
    gtk_widget_show(cover);
    return cover;
}

} // namespace

TEST_F(MiniWindow, TheWindowIsCentredWithItsTitleAndSize)
{
    GtkWindow* native = desktop::nativeWindow(window);
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(gtk_window_get_title(native), "Vextora 2 cube maker");
    ScreenSize screen = measureControlSize(kScreen);
    GdkRectangle frame;
    gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(native)), &frame);
    // Frame extents include the window manager's decoration, so 610 x 605 is the outer size.
    EXPECT_EQ(frame.width, 610);
    EXPECT_EQ(frame.height, 605);
    // Integer halves: on a 1920 x 1080 screen the frame must stand at (655, 237).
    EXPECT_EQ(frame.x, (screen.width - 610) / 2);
    EXPECT_EQ(frame.y, (screen.height - 605) / 2);
}

// Run alone on a screen smaller than the window (tests/desktop/extra.cmake).
TEST(SmallScreen, ACentredWindowTallerThanTheScreenKeepsItsCornerOnIt)
{
    const ScreenSize screen = measureControlSize(kScreen);
    // On a taller screen plain centring would already keep the top on the screen, so the test
    // would prove nothing.
    ASSERT_LT(screen.height, 605) << "run on a screen larger than the window";
    ASSERT_GE(screen.width, 610);
    // No fixture here, so the test makes its own window and cleans up after itself.
    const ControlId window = createEx(ControlKind::Window, "Vextora 2 cube maker", kNoControl, kCenter, kCenter, 610, 605, 0, 0);
    applyWindowShowState(window, "normal");
    GtkWindow* native = desktop::nativeWindow(window);
    ASSERT_NE(native, nullptr);
    // Frame extents mean something only once the window is mapped.
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(native)); }));
    GdkRectangle frame;
    gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(native)), &frame);
    EXPECT_EQ(frame.x, (screen.width - 610) / 2); // still centred across
    // Centring alone would give a negative y of (screen.height - 605) / 2; the top is held at 0
    // instead.
    EXPECT_EQ(frame.y, 0);
    const RectBounds placed = getRect(window);
    // getRect must report the position the platform actually chose, not the centred one it was
    // asked for.
    EXPECT_EQ(placed.left, frame.x);
    EXPECT_EQ(placed.top, 0);
    destroy(window);
    // Pumping lets the destroy reach the server before the toolkit state is reset for the next
    // test.
    pumpFor(50);
    resetToolkitState();
}

TEST_F(MiniWindow, ControlsStandWhereTheToolkitMeasuresThemOnEveryPage)
{
    // The native widget must match onScreen(id) for position and the toolkit's size for width and
    // height; the caption names the control that failed.
    auto expectPlaced = [&](ControlId id) {
        std::optional<ControlView> control = controlView(id);
        ScreenRect native = screenRectOf(desktop::nativeWidget(id));
        Point expected = onScreen(id);
        EXPECT_EQ(native.x, expected.x) << control->caption;
        EXPECT_EQ(native.y, expected.y) << control->caption;
        EXPECT_EQ(native.width, control->width) << control->caption;
        EXPECT_EQ(native.height, control->height) << control->caption;
    };
    for (ControlId id : { quality, radios[0], radios[2], colours, colourButton, infoBox, exportEdit, previewButton })
        expectPlaced(id);

    setFocus(tabs[1]);
    // Controls on a page are allocated only once it is mapped, so wait for that, then pump a
    // little longer so the layout settles.
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(desktop::nativeWidget(view)); }));
    pumpFor(50);
    for (ControlId id : { selectButton, flipBox, view })
        expectPlaced(id);
}

TEST_F(MiniWindow, AllEightTabLabelsShowAtOnceWithinTheTabControl)
{
    GtkNotebook* notebook = GTK_NOTEBOOK(desktop::nativeWidget(tabControl));
    ScreenRect bounds = screenRectOf(GTK_WIDGET(notebook));
    ASSERT_EQ(gtk_notebook_get_n_pages(notebook), 8);
    // Each label must start at or after the previous one's right edge: no overlap, and none
    // scrolled out of the notebook.
    int previousRight = bounds.x;
    for (int i = 0; i < 8; ++i) {
        GtkWidget* label = gtk_notebook_get_tab_label(notebook, gtk_notebook_get_nth_page(notebook, i));
        ASSERT_TRUE(gtk_widget_get_mapped(label)) << "tab " << i << " is scrolled away";
        ScreenRect rect = screenRectOf(label);
        EXPECT_GE(rect.x, previousRight) << "tab " << i;
        EXPECT_LE(rect.x + rect.width, bounds.x + bounds.width) << "tab " << i;
        int natural = 0;
        gtk_widget_get_preferred_width(label, nullptr, &natural);
        // A label given less than its natural width shows its text cut.
        EXPECT_GE(rect.width, natural) << "tab " << i << " is cut";
        previousRight = rect.x + rect.width;
    }
}

namespace {

// A picture drawn on the "front image" view, and what the screen shows there.
class DrawnView {
public:
    DrawnView(ControlId view, Point corner)
        : picture_(patternImage(7, 5))
        , view_(view)
        , corner_(corner)
    {
    }

    // Puts the picture's top-left pixel at the view's (3, 2), the point callers pass as corner.
    void draw() const { blitDibToControl(view_, picture_.get(), 3, 2, 0, 0, 500, 500); }

    bool showsPicture() const
    {
        // The shot is one pixel larger on every side, so 9 x 7 spans corner - 1 through corner +
        // 7.
        ScreenShot shot(corner_.x - 1, corner_.y - 1, 9, 7);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                // Every pixel must match exactly, so any scaling, shift or colour conversion fails
                // the check.
                if (!(shot.at(corner_.x + x, corner_.y + y) == patternAt(*picture_, x, y)))
                    return false;
            }
        }
        // Around it, the view shows no colour of the picture's.
        return !(shot.at(corner_.x + 7, corner_.y) == patternAt(*picture_, 6, 0)) && !(shot.at(corner_.x - 1, corner_.y) == patternAt(*picture_, 0, 0));
    }

    // Where the picture was, the view's background: what it shows where
    // nothing was ever drawn.
    bool showsBackground(Point undrawn) const
    {
        // The colour at a point nothing was ever drawn on is the colour the view's background has.
        const BgrColor background = screenPixel(undrawn.x, undrawn.y);
        ScreenShot shot(corner_.x, corner_.y, 7, 5);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                if (!(shot.at(corner_.x + x, corner_.y + y) == background))
                    return false;
            }
        }
        return true;
    }

private:
    // The pattern the view is given, owned here and redrawn on each draw call.
    ImagePtr picture_;
    ControlId view_;
    Point corner_;
};

// Lets the plain Paint handler reach the test's DrawnView; it is set only while that test runs and
// reset to null at its end.
const DrawnView* gRedrawn = nullptr;

void redrawOnPaint(const EventHandlerArgs&) { gRedrawn->draw(); }

} // namespace

TEST_F(MiniWindow, ADrawnViewShowsItsPixelsOneToOneUntilThePlatformRepaintsIt)
{
    // Starts recording events, so paints() can count them.
    logEvents();
    setFocus(tabs[1]);
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(desktop::nativeWidget(view)); }));
    // The tab switch repaints the window itself; on a busy machine that
    // Paint can come late, so let it come before counting.
    pumpFor(500);
    const Point corner = onScreen(view, 3, 2);
    const Point undrawn = onScreen(view, 300, 300);
    DrawnView drawn(view, corner);
    // Counted before our own drawing, so any Paint it caused would show.
    size_t paintsBefore = paints().size();
    drawn.draw();
    ASSERT_TRUE(pumpUntil([&] { return drawn.showsPicture(); }));
    pumpFor(200);
    // Drawing on the view must not go through the window's Paint event.
    EXPECT_EQ(paints().size(), paintsBefore) << "our own drawing raised the window's Paint";

    // Uncovering is the platform repainting the window: Paint, over that area,
    // and the frame there starts from its background.
    GtkWidget* cover = coverWindowAt(corner.x - 20, corner.y - 20, 60, 60);
    // The picture vanishing shows the cover is really on the screen over it.
    ASSERT_TRUE(pumpUntil([&] { return !drawn.showsPicture(); }));
    gtk_widget_destroy(cover);
    ASSERT_TRUE(pumpUntil([&] { return paints().size() > paintsBefore; }));
    // The last Paint's four parameters are the repaint area in client coordinates.
    const std::vector<int> area = paints().back().parameters;
    ASSERT_EQ(area.size(), 4u);
    Point client = clientOrigin(window);
    // The cover spans corner - 20 to corner + 40 on the screen. With corner (100, 80) and client
    // origin (10, 30), the area must reach out to at least (70, 30) and (130, 90); it may be
    // larger.
    EXPECT_LE(area[0], corner.x - 20 - client.x);
    EXPECT_LE(area[1], corner.y - 20 - client.y);
    EXPECT_GE(area[2], corner.x + 40 - client.x);
    EXPECT_GE(area[3], corner.y + 40 - client.y);
    // The repainted part forgets the drawing and shows the plain background again.
    EXPECT_TRUE(pumpUntil([&] { return drawn.showsBackground(undrawn); }));

    // A page shown again is repainted whole.
    drawn.draw();
    ASSERT_TRUE(pumpUntil([&] { return drawn.showsPicture(); }));
    // Going to another tab and back must repaint the whole page, not just a damaged part.
    setFocus(tabs[0]);
    setFocus(tabs[1]);
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(desktop::nativeWidget(view)); }));
    EXPECT_TRUE(pumpUntil([&] { return drawn.showsBackground(undrawn); }));
}

TEST_F(MiniWindow, APaintHandlerDrawsOverTheRepaintedFrameAndItStays)
{
    setFocus(tabs[1]);
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(desktop::nativeWidget(view)); }));
    const Point corner = onScreen(view, 3, 2);
    DrawnView drawn(view, corner);
    gRedrawn = &drawn;
    // The handler draws the picture again on every Paint the window gets.
    attachEventHandlers(window, EventId::Paint, redrawOnPaint);
    logEvents();
    drawn.draw();
    ASSERT_TRUE(pumpUntil([&] { return drawn.showsPicture(); }));
    const size_t paintsBefore = paints().size();
    GtkWidget* cover = coverWindowAt(corner.x - 20, corner.y - 20, 60, 60);
    ASSERT_TRUE(pumpUntil([&] { return !drawn.showsPicture(); }));
    gtk_widget_destroy(cover);
    ASSERT_TRUE(pumpUntil([&] { return paints().size() > paintsBefore; }));
    // The frame forgot before the handlers ran, not after.
    EXPECT_TRUE(pumpUntil([&] { return drawn.showsPicture(); }));
    // Pumping on and checking again shows that no later repaint wipes out what the handler drew.
    pumpFor(200);
    EXPECT_TRUE(drawn.showsPicture());
    // drawn goes out of scope at the end of the test, so the pointer must not outlive it.
    gRedrawn = nullptr;
}

TEST_F(MiniWindow, SwatchesOnAGroupBoxAndThePictureOnATabPageLieWhereTheyAreDrawn)
{
    // The pen is R 200, G 30, B 10, which the screen reads back as BgrColor {10, 30, 200}.
    storePenColor(colours, makeColorValue(200, 30, 10));
    // The checks below expect the right and bottom edges to be left out: the last pixel filled is
    // (129, 34).
    plotRectangle(colours, 1, 100, 16, 130, 35);
    Point first = onScreen(colours, 100, 16);
    Point last = onScreen(colours, 129, 34);
    const BgrColor swatch { 10, 30, 200 };
    ASSERT_TRUE(pumpUntil([&] { return screenPixel(first.x, first.y) == swatch && screenPixel(last.x, last.y) == swatch; }));
    // The pixels just outside the rectangle must keep their own colour.
    EXPECT_FALSE(screenPixel(last.x + 1, last.y) == swatch);
    EXPECT_FALSE(screenPixel(last.x, last.y + 1) == swatch);
    EXPECT_FALSE(screenPixel(first.x - 1, first.y) == swatch);

    setFocus(tabs[7]);
    ImagePtr picture = patternImage(6, 5);
    // The picture goes at the page's (400, 100); its first pixel (0, 0) and last pixel (5, 4) are
    // checked.
    drawBitmap(tabs[7], picture->handle, 400, 100);
    Point corner = onScreen(tabs[7], 400, 100);
    EXPECT_TRUE(pumpUntil([&] {
        return screenPixel(corner.x, corner.y) == patternAt(*picture, 0, 0) && screenPixel(corner.x + 5, corner.y + 4) == patternAt(*picture, 5, 4);
    }));
}

TEST_F(MiniWindow, AFullScreenWindowCoversTheScreenAndShowsItsStretchedPicture)
{
    ScreenSize screen = measureControlSize(kScreen);
    // The window starts 10 pixels inside each screen edge, so covering the whole screen can only
    // come from going full screen.
    ControlId preview = create(ControlKind::Window, "Vextora!", kNoControl, 10, 10, screen.width - 20, screen.height - 20);
    applyWindowShowState(preview, "fullscreen");
    ImagePtr picture = patternImage(2, 2);
    // A 2 x 2 picture stretched to side x side at (5, 5) makes each source pixel a square side / 2
    // wide.
    const int side = screen.height / 2;
    stretchCopyRect(preview, 5, 5, side, side, picture->handle, 0, 0, 2, 2);
    GtkWindow* native = desktop::nativeWindow(preview);
    ASSERT_NE(native, nullptr);
    EXPECT_FALSE(gtk_window_get_decorated(native));
    // Samples the middle of each square. With side 540, quarter(1, 0) reads the screen at (410,
    // 140).
    auto quarter = [&](int x, int y) { return screenPixel(5 + x * side / 2 + side / 4, 5 + y * side / 2 + side / 4); };
    EXPECT_TRUE(pumpUntil([&] {
        return quarter(0, 0) == patternAt(*picture, 0, 0) && quarter(1, 0) == patternAt(*picture, 1, 0) && quarter(0, 1) == patternAt(*picture, 0, 1) && quarter(1, 1) == patternAt(*picture, 1, 1);
    }));
    GdkRectangle frame;
    gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(native)), &frame);
    EXPECT_EQ(frame.x, 0);
    EXPECT_EQ(frame.y, 0);
    EXPECT_EQ(frame.width, screen.width);
    EXPECT_EQ(frame.height, screen.height);
    destroy(preview);
    // Once destroyed, no mapped window with that title may remain.
    EXPECT_TRUE(pumpUntil([&] { return windowsTitled("Vextora!").empty(); }));
}

TEST_F(MiniWindow, TheWaitCursorShowsWhileSetAndGoesWhenReverted)
{
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(desktop::nativeWindow(window)));
    setPointer(window, kWaitCursor);
    GdkCursor* cursor = gdk_window_get_cursor(gdk);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(gdk_cursor_get_cursor_type(cursor), GDK_WATCH);
    revertPointer(window);
    // No cursor of its own means the window goes back to the one it inherits.
    EXPECT_EQ(gdk_window_get_cursor(gdk), nullptr);
}

TEST_F(MiniWindow, TheWindowIconIsTheIconAssigned)
{
    // 16 x 16, a colour per quadrant (B, G, R, A), so a flip or a B/R swap shows.
    IconImage icon { 16, 16, {} };
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Rows of B, G, R, A: red top-left, green top-right, blue bottom-left, yellow
            // bottom-right, matching the checks below.
            const uint8_t quadrants[4][4] = { { 0, 0, 255, 255 }, { 0, 255, 0, 255 }, { 255, 0, 0, 255 }, { 0, 255, 255, 255 } };
            // The row half counts 2 and the column half counts 1, so x = 12, y = 3 picks index 1,
            // green.
            const uint8_t* bgra = quadrants[(y < 8 ? 0 : 2) + (x < 8 ? 0 : 1)];
            // Rows are appended from the top, row-major, which gives 16 * 16 * 4 = 1024 bytes.
            icon.bgra.insert(icon.bgra.end(), bgra, bgra + 4);
        }
    }
    toolkitState().icons.push_back(icon);
    // Icon numbers start at 1: after the push, the size is the new icon's number, and 0 below
    // clears the icon.
    assignWindowIcon(window, int(toolkitState().icons.size()));
    GList* icons = gtk_window_get_icon_list(desktop::nativeWindow(window));
    ASSERT_NE(icons, nullptr);
    auto* pixbuf = GDK_PIXBUF(icons->data);
    ASSERT_EQ(gdk_pixbuf_get_width(pixbuf), 16);
    ASSERT_EQ(gdk_pixbuf_get_height(pixbuf), 16);
    auto rgbAt = [&](int x, int y) {
        // Rows may be padded and a pixel may have 3 or 4 channels, so pixels are addressed through
        // the rowstride and the channel count.
        const guchar* pixel = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * gdk_pixbuf_get_n_channels(pixbuf);
        return std::vector<int> { pixel[0], pixel[1], pixel[2] };
    };
    // The pixbuf is R, G, B, so a swap of blue and red or a flip would change these values.
    EXPECT_EQ(rgbAt(0, 0), (std::vector<int> { 255, 0, 0 }));
    EXPECT_EQ(rgbAt(15, 0), (std::vector<int> { 0, 255, 0 }));
    EXPECT_EQ(rgbAt(0, 15), (std::vector<int> { 0, 0, 255 }));
    EXPECT_EQ(rgbAt(15, 15), (std::vector<int> { 255, 255, 0 }));
    // The caller frees the list from gtk_window_get_icon_list, but not the pixbufs in it.
    g_list_free(icons);

    assignWindowIcon(window, 0);
    EXPECT_EQ(gtk_window_get_icon_list(desktop::nativeWindow(window)), nullptr);
}

} // namespace vextora::xtest
