// The real program in a real X server, driven from outside as a user would:
// xdotool for the mouse and keys, screenshots for what shows. What it shows
// and writes is held against the same program run on the headless toolkit.
#include "cube/app_state.h"
#include "cube/main_window_controls.h"
#include "cube/outputs.h"
#include "cube/template_model.h"
#include "imaging/bmp_writer.h"
#include "imaging/picture_loader.h"
#include "toolkit/headless/headless_backend.h"
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vextora {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using headless::PixelSnapshot;

const char* const kMainTitle = "Vextora 2 cube maker";

// --- processes ---

struct Run {
    int exitCode = -1;
    std::string output;
};

std::vector<char*> argvOf(std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

// Runs a tool to its end and takes what it prints.
Run run(std::vector<std::string> arguments, const fs::path& workingDirectory = {})
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    if (!workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    std::vector<char*> argv = argvOf(arguments);
    pid_t child = 0;
    int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    Run result;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    if (spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The program under test, started in its own working directory.
class Program {
public:
    Program(const fs::path& workingDirectory, const fs::path& log, const std::vector<std::string>& removedVariables = {})
    {
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; ++variable) {
            std::string entry = *variable;
            bool removed = false;
            for (const std::string& name : removedVariables)
                removed = removed || entry.rfind(name + "=", 0) == 0;
            if (!removed)
                environment.push_back(entry);
        }
        std::vector<char*> envp = argvOf(environment);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> arguments { VEXTORA_PROGRAM };
        std::vector<char*> argv = argvOf(arguments);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~Program()
    {
        if (pid_ > 0 && !exitCode_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool started() const { return pid_ > 0; }

    std::optional<int> waitForExit(int timeoutMs)
    {
        waitFor([&] {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitCode_.has_value();
        },
            timeoutMs);
        return exitCode_;
    }

private:
    pid_t pid_ = 0;
    std::optional<int> exitCode_;
};

// --- the X server, from outside ---

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

std::vector<std::string> visibleWindows(const std::string& title)
{
    std::istringstream ids(run({ "xdotool", "search", "--onlyvisible", "--name", "^" + title + "$" }).output);
    std::vector<std::string> found;
    for (std::string id; ids >> id;)
        found.push_back(id);
    return found;
}

Geometry geometryOf(const std::string& window)
{
    Geometry geometry;
    std::istringstream lines(run({ "xdotool", "getwindowgeometry", "--shell", window }).output);
    for (std::string line; std::getline(lines, line);) {
        auto value = [&](const char* key) { return line.rfind(key, 0) == 0 ? std::stoi(line.substr(std::string(key).size())) : -1; };
        if (int v = value("X="); v >= 0)
            geometry.x = v;
        if (int v = value("Y="); v >= 0)
            geometry.y = v;
        if (int v = value("WIDTH="); v >= 0)
            geometry.width = v;
        if (int v = value("HEIGHT="); v >= 0)
            geometry.height = v;
    }
    return geometry;
}

ScreenSize displaySize()
{
    std::istringstream size(run({ "xdotool", "getdisplaygeometry" }).output);
    ScreenSize screen {};
    size >> screen.width >> screen.height;
    return screen;
}

// Gives the window the keyboard and waits until it has it.
bool focus(const std::string& window)
{
    run({ "xdotool", "windowfocus", "--sync", window });
    return waitFor([&] {
        std::string focused = run({ "xdotool", "getwindowfocus" }).output;
        return focused.substr(0, focused.find('\n')) == window;
    },
        5000);
}

void key(const std::string& keys) { run({ "xdotool", "key", keys }); }

void clickAt(int x, int y)
{
    run({ "xdotool", "mousemove", std::to_string(x), std::to_string(y) });
    run({ "xdotool", "click", "1" });
}

// As the window manager's close button asks a window to go.
void askToClose(const std::string& window)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

// A window of another client over a part of the screen, as a user's other
// window would lie over ours for a moment.
class Cover {
public:
    Cover(int x, int y, int width, int height)
        : display_(XOpenDisplay(nullptr))
    {
        if (!display_)
            return;
        const int screen = DefaultScreen(display_);
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        attributes.background_pixel = 0xFF00FF; // magenta: no colour of ours
        window_ = XCreateWindow(display_, RootWindow(display_, screen), x, y, unsigned(width), unsigned(height), 0,
            CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(display_, window_);
        XSync(display_, False);
    }

    ~Cover()
    {
        if (!display_)
            return;
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }

    Cover(const Cover&) = delete;
    Cover& operator=(const Cover&) = delete;

    static constexpr BgrColor kColour { 255, 0, 255 };

private:
    Display* display_;
    Window window_ = 0;
};

// What the whole screen shows.
class Screen {
public:
    explicit Screen(const fs::path& scratch)
    {
        fs::path file = scratch / "screen.ppm";
        run({ "import", "-window", "root", "-depth", "8", "ppm:" + file.string() });
        std::ifstream in(file, std::ios::binary);
        std::string magic;
        int maximum = 0;
        in >> magic >> width_ >> height_ >> maximum;
        in.get();
        if (magic != "P6" || maximum != 255)
            return;
        rgb_.resize(size_t(width_) * size_t(height_) * 3);
        in.read(reinterpret_cast<char*>(rgb_.data()), std::streamsize(rgb_.size()));
    }

    bool valid() const { return !rgb_.empty(); }

    BgrColor at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width_ || y >= height_ || rgb_.empty())
            return { 1, 2, 3 };
        const uint8_t* pixel = &rgb_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
        return { pixel[2], pixel[1], pixel[0] };
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> rgb_;
};

// --- the pictures ---

// 47 x 33, a colour per quadrant, red far from blue: a turn or flip shows.
void writeFront(const fs::path& path)
{
    const BgrColor quadrants[4] = { { 0, 0, 230 }, { 0, 200, 0 }, { 240, 0, 0 }, { 0, 220, 220 } };
    ImagePtr image(allocDibImage(47, 33));
    for (int y = 0; y < 33; ++y) {
        uint8_t* pixel = dibRow(*image, y);
        for (int x = 0; x < 47; ++x, pixel += 3) {
            const BgrColor& c = quadrants[(y < 16 ? 0 : 2) + (x < 23 ? 0 : 1)];
            pixel[0] = c.b;
            pixel[1] = c.g;
            pixel[2] = c.r;
        }
    }
    ASSERT_EQ(writeDibBmp(image.get(), path.string(), 0, 0, 46, 32), 0);
}

std::string bytesOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// What the same session gives on the headless toolkit.
struct Expected {
    PixelSnapshot leftView; // the "left image" tab's view after its click
    int leftPieceWidth = 0;
    int leftPieceHeight = 0;
    PixelSnapshot preview; // the preview window's pixels
    std::string bmp;
};

// Runs the program on the headless toolkit in `folder`, with `picture` as the
// start-up dialog's answer, `session` as what the user does and `answers`
// for the message boxes.
void runHeadless(const fs::path& folder, const std::string& picture, ScreenSize screen, const std::function<void()>& session,
    const std::vector<int>& answers = {})
{
    headless::reset();
    headless::setScreen(screen);
    app = AppState {};
    cube_controls = CubeControls {};
    window_controls = WindowControls {};
    swatch_repaint_handler = nullptr;
    registerPictureLoader();
    fs::path home = fs::current_path();
    fs::current_path(folder);
    headless::answerOpenDialog(picture);
    for (int answer : answers)
        headless::answerMessageBox(answer);
    headless::setUserSession(session);
    std::optional<int> code = headless::runProgram(build_main_window);
    fs::current_path(home);
    EXPECT_EQ(code, 0);
}

Expected headlessRun(const fs::path& folder, const std::string& picture, ScreenSize screen)
{
    Expected expected;
    runHeadless(folder, picture, screen, [&] {
        headless::click(window_controls.tab_items[3]);
        expected.leftView = PixelSnapshot::of(surfacePixels(window_controls.face_views[2]));
        expected.leftPieceWidth = app.left_side_piece->width;
        expected.leftPieceHeight = app.left_side_piece->height;
        headless::click(window_controls.tab_items[0]);
        headless::click(cube_controls.preview_button);
    },
        { kIdYes });
    for (const headless::WindowRecord& window : headless::recording().windows) {
        if (window.caption == "Vextora!")
            expected.preview = window.lastPixels;
    }
    expected.bmp = bytesOf(folder / "vextora.bmp");
    return expected;
}

// The path typed into the newest Open dialog once it is up and has the
// keyboard; the dialog's id, or "" when none came.
std::string typeIntoOpenDialog(const fs::path& file, int timeoutMs)
{
    std::string open;
    bool up = waitFor([&] {
        std::vector<std::string> found = visibleWindows("Open");
        open = found.empty() ? "" : found.back();
        return !open.empty();
    },
        timeoutMs);
    if (!up || !focus(open))
        return "";
    run({ "xdotool", "type", "--delay", "5", file.string() });
    return open;
}

bool shown(const std::string& window, const std::string& title)
{
    std::vector<std::string> windows = visibleWindows(title);
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// Return in the window, again while it stays up (an Open dialog's location
// field may still be completing, a box may not have the keyboard yet), until
// `done`. Each Return goes to that window alone: xdotool gives it the keyboard
// and then presses, in one go, and presses nothing once it is gone. (Not "key
// --window": that presses as the server's own key while the window has the
// keyboard but lets go by an event sent to it once it hasn't, and a Return
// that closes its window then stays held down, repeating into whatever
// window comes next.)
bool returnUntil(const std::string& window, const std::string& title, const std::function<bool()>& done)
{
    return waitFor([&] {
        if (shown(window, title))
            run({ "xdotool", "windowfocus", window, "key", "Return" });
        return done();
    },
        30000);
}

// Where "Global Options" shows the background swatch, in the colour it
// starts with: never a colour of the face views that lie there on other tabs.
bool showsBackgroundSwatch(const fs::path& scratch, const Geometry& window)
{
    return Screen(scratch).at(window.x + 5 + 5 + 110, window.y + 2 + 100 + 20) == BgrColor { 140, 140, 140 };
}

// A face view's top-left pixel on the screen: the tab control lies at (5, 2)
// in the window, every face view at (25, 72) on its page.
int faceViewX(const Geometry& window) { return window.x + 5 + 25; }
int faceViewY(const Geometry& window) { return window.y + 2 + 72; }

// The start-up Open dialog answered with the picture; then the main window's
// id, once the window shows its first Paint.
void answerStartupDialog(const fs::path& picture, const fs::path& scratch, std::string& main)
{
    const std::string open = typeIntoOpenDialog(picture, 60000);
    ASSERT_FALSE(open.empty()) << "no Open dialog";
    ASSERT_TRUE(returnUntil(open, "Open", [&] {
        std::vector<std::string> found = visibleWindows(kMainTitle);
        main = found.empty() ? "" : found.back();
        return !main.empty();
    }))
        << "no main window";
    // What is clicked before the window's first Paint may not reach its control yet.
    ASSERT_TRUE(waitFor([&] { return showsBackgroundSwatch(scratch, geometryOf(main)); }, 30000)) << "no first Paint";
}

class RealProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        artefacts = fs::path(DESKTOP_ARTEFACTS);
        fs::remove_all(artefacts);
        for (const char* folder : { "work", "reference" }) {
            fs::create_directories(artefacts / folder);
            fs::copy_file(VEXTORA_SAMPLE, artefacts / folder / "sample.bmp");
        }
        picture = artefacts / "front.bmp";
        writeFront(picture);
    }

    fs::path artefacts;
    fs::path picture;
};

TEST_F(RealProgram, WithoutADisplayItSaysSoInOneLineAndEndsWithAFailure)
{
    fs::path log = artefacts / "no-display.log";
    Program program(artefacts / "work", log, { "DISPLAY", "WAYLAND_DISPLAY" });
    ASSERT_TRUE(program.started());
    std::optional<int> code = program.waitForExit(30000);
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    std::string said = bytesOf(log);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("display"), std::string::npos) << said;
}

TEST_F(RealProgram, AUserPicksAPictureLooksAtAFacePreviewsSavesAndCloses)
{
    const ScreenSize screen = displaySize();
    ASSERT_GT(screen.width, 0);
    const Expected expected = headlessRun(artefacts / "reference", picture.string(), screen);
    ASSERT_FALSE(expected.bmp.empty());

    Program program(artefacts / "work", artefacts / "program.log");
    ASSERT_TRUE(program.started());

    std::string main;
    ASSERT_NO_FATAL_FAILURE(answerStartupDialog(picture, artefacts, main));

    Geometry window = geometryOf(main);
    EXPECT_EQ(window.width, 610);
    EXPECT_EQ(window.height, 605);
    EXPECT_EQ(window.x, (screen.width - 610) / 2);
    EXPECT_EQ(window.y, (screen.height - 605) / 2);
    run({ "import", "-window", main, (artefacts / "main-window.png").string() });

    // "left image", three tabs on from "Global Options": its piece, as the
    // headless run drew it, pixel for pixel where the view sits.
    ASSERT_TRUE(focus(main));
    for (int i = 0; i < 3; ++i)
        key("ctrl+Page_Down");
    const int viewX = faceViewX(window);
    const int viewY = faceViewY(window);
    std::string mismatch;
    bool viewShown = waitFor([&] {
        Screen shot(artefacts);
        for (int y = 0; y < expected.leftPieceHeight; ++y) {
            for (int x = 0; x < expected.leftPieceWidth; ++x) {
                if (!(shot.at(viewX + x, viewY + y) == expected.leftView.at(x, y))) {
                    mismatch = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
                    return false;
                }
            }
        }
        return true;
    },
        20000);
    run({ "import", "-window", main, (artefacts / "left-image-tab.png").string() });
    EXPECT_TRUE(viewShown) << "the left view differs at " << mismatch;

    // Back to "Global Options", then "Preview/save".
    for (int i = 0; i < 3; ++i)
        key("ctrl+Page_Up");
    ASSERT_TRUE(waitFor([&] { return showsBackgroundSwatch(artefacts, window); }, 20000)) << "not back on \"Global Options\"";
    clickAt(window.x + 5 + 115 + 47, window.y + 2 + 460 + 11);
    std::string preview;
    std::string question;
    ASSERT_TRUE(waitFor([&] {
        for (const std::string& id : visibleWindows("Vextora!")) {
            Geometry geometry = geometryOf(id);
            if (geometry.width == screen.width && geometry.height == screen.height)
                preview = id;
            else
                question = id;
        }
        return !preview.empty() && !question.empty();
    },
        30000))
        << "no full-screen preview with its question";
    Geometry box = geometryOf(question);
    const int side = screen.height;
    size_t compared = 0;
    std::string previewMismatch;
    bool previewShown = waitFor([&] {
        Screen shot(artefacts);
        compared = 0;
        for (int y = 5; y < std::min(5 + side, screen.height); y += 7) {
            for (int x = 5; x < std::min(5 + side, screen.width); x += 7) {
                if (x >= box.x - 2 && x < box.x + box.width + 2 && y >= box.y - 2 && y < box.y + box.height + 2)
                    continue; // under the question
                ++compared;
                if (!(shot.at(x, y) == expected.preview.at(x, y))) {
                    previewMismatch = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
                    return false;
                }
            }
        }
        return compared > 1000;
    },
        20000);
    run({ "import", "-window", "root", (artefacts / "preview.png").string() });
    EXPECT_TRUE(previewShown) << "the preview differs at " << previewMismatch;

    // Yes: the file, byte for byte the headless program's; the preview goes.
    ASSERT_TRUE(returnUntil(question, "Vextora!", [&] { return !shown(question, "Vextora!"); }));
    fs::path saved = artefacts / "work" / "vextora.bmp";
    EXPECT_TRUE(waitFor([&] { return visibleWindows("Vextora!").empty(); }, 20000)) << "the preview stayed";
    ASSERT_TRUE(waitFor([&] { return fs::exists(saved) && bytesOf(saved).size() == expected.bmp.size(); }, 20000));
    EXPECT_TRUE(bytesOf(saved) == expected.bmp) << "the saved BMP differs from the headless program's";

    askToClose(main);
    std::optional<int> code = program.waitForExit(30000);
    ASSERT_TRUE(code.has_value()) << "still running after its window was closed";
    EXPECT_EQ(*code, 0);
}


TEST_F(RealProgram, AFaceViewAfterAQualityChangeShowsOnlyTheCurrentPiece)
{
    const ScreenSize screen = displaySize();
    // "top image" at 500, back to "Global Options", 254, "top image" again:
    // the two halves of the top picture at 254, as the headless run made them.
    PixelSnapshot upper, lower;
    runHeadless(artefacts / "reference", picture.string(), screen, [&] {
        headless::click(cube_controls.quality_radios[5]);
        headless::click(window_controls.tab_items[6]);
        headless::click(window_controls.tab_items[0]);
        headless::click(cube_controls.quality_radios[2]);
        upper = PixelSnapshot::of(app.bottom_flap);
        lower = PixelSnapshot::of(app.top_flap);
    });
    ASSERT_EQ(upper.width, 255); // the face and the black column beyond it
    // Each half drawn unscaled into 501 x 251 pixels, the upper at the top, the lower from row 250.
    auto expectedAt = [&](int x, int y) -> std::optional<BgrColor> {
        if (y >= 250 && y < 250 + std::min(lower.height, 251) && x < std::min(lower.width, 501))
            return lower.at(x, y - 250);
        if (y < std::min(upper.height, 251) && x < std::min(upper.width, 501))
            return upper.at(x, y);
        return std::nullopt;
    };

    Program program(artefacts / "work", artefacts / "quality.log");
    ASSERT_TRUE(program.started());
    std::string main;
    ASSERT_NO_FATAL_FAILURE(answerStartupDialog(picture, artefacts, main));
    const Geometry window = geometryOf(main);
    const int viewX = faceViewX(window);
    const int viewY = faceViewY(window);
    // Never drawn at any quality: the pieces reach 501 columns at most.
    const int backgroundX = viewX + 540, backgroundY = viewY + 20;
    // A radio button keeps the keys for itself: then the chosen tab, "Global
    // Options" (the first), takes them again and raises nothing.
    auto clickQuality = [&](int k) {
        clickAt(window.x + 5 + 5 + 8 + 6, window.y + 2 + 220 + 16 * k + 7);
        clickAt(window.x + 5 + 30, window.y + 2 + 8);
    };
    auto pages = [&](const char* keys) {
        for (int i = 0; i < 6; ++i)
            key(keys);
    };
    // Beyond the halves at 254, and on "Global Options" a place with no control.
    auto shows500Picture = [&] {
        Screen shot(artefacts);
        return !(shot.at(viewX + 480, viewY + 300) == shot.at(backgroundX, backgroundY));
    };

    ASSERT_TRUE(focus(main));
    clickQuality(6);
    pages("ctrl+Page_Down");
    ASSERT_TRUE(waitFor(shows500Picture, 20000)) << "no 500-pixel picture on \"top image\"";
    pages("ctrl+Page_Up");
    ASSERT_TRUE(waitFor([&] { return !shows500Picture(); }, 20000)) << "not back on \"Global Options\"";
    clickQuality(3);
    pages("ctrl+Page_Down");

    // The halves at 254; everywhere else the frame's background.
    std::string mismatch;
    bool shown = waitFor([&] {
        Screen shot(artefacts);
        const BgrColor background = shot.at(backgroundX, backgroundY);
        // The view's rows below 490 lie beyond it, its last 6 columns under the
        // tab control's border or beyond it.
        for (int y = 0; y < 490; ++y) {
            for (int x = 0; x < 564; ++x) {
                const std::optional<BgrColor> piece = expectedAt(x, y);
                if (!(shot.at(viewX + x, viewY + y) == piece.value_or(background))) {
                    mismatch = "(" + std::to_string(x) + ", " + std::to_string(y) + (piece ? ") of a half" : ") of the background");
                    return false;
                }
            }
        }
        return true;
    },
        20000);
    run({ "import", "-window", main, (artefacts / "top-image-after-quality.png").string() });
    EXPECT_TRUE(shown) << "the view differs at " << mismatch;

    askToClose(main);
    EXPECT_EQ(program.waitForExit(30000), 0);
}

TEST_F(RealProgram, ANonPictureChosenForTheFrontOnItsTabShowsOneErrorBox)
{
    fs::path notPicture = artefacts / "not-a-picture.bmp";
    std::ofstream(notPicture) << "only words, no picture";
    Program program(artefacts / "work", artefacts / "error-box.log");
    ASSERT_TRUE(program.started());
    std::string main;
    ASSERT_NO_FATAL_FAILURE(answerStartupDialog(picture, artefacts, main));
    const Geometry window = geometryOf(main);
    const int viewX = faceViewX(window);
    const int viewY = faceViewY(window);

    // "front image": its piece, red at the top left.
    ASSERT_TRUE(focus(main));
    key("ctrl+Page_Down");
    const BgrColor red { 0, 0, 230 };
    ASSERT_TRUE(waitFor([&] { return Screen(artefacts).at(viewX + 10, viewY + 10) == red; }, 20000));

    // "select image", and the file that is no picture.
    clickAt(window.x + 5 + 5 + 280, window.y + 2 + 27 + 11);
    const std::string open = typeIntoOpenDialog(notPicture, 30000);
    ASSERT_FALSE(open.empty()) << "no Open dialog";
    ASSERT_TRUE(returnUntil(open, "Open", [] { return !visibleWindows("Error").empty(); })) << "no error box";

    // While the box is up, the platform repaints the main window: the view
    // forgets its piece there, then the window's Paint runs.
    {
        Cover cover(viewX, viewY, 100, 100);
        ASSERT_TRUE(waitFor([&] { return Screen(artefacts).at(viewX + 10, viewY + 10) == Cover::kColour; }, 20000));
    }
    ASSERT_TRUE(waitFor([&] {
        Screen shot(artefacts);
        return shot.at(viewX + 10, viewY + 10) == shot.at(viewX + 540, viewY + 20);
    },
        20000))
        << "no repaint";
    run({ "import", "-window", "root", (artefacts / "error-box.png").string() });
    EXPECT_EQ(visibleWindows("Error").size(), 1u);

    // OK ends the program, as a front picture that can't be loaded does.
    const std::string box = visibleWindows("Error").back();
    ASSERT_TRUE(returnUntil(box, "Error", [&] { return !shown(box, "Error"); }));
    EXPECT_EQ(program.waitForExit(30000), 0);
}

TEST_F(RealProgram, ClosingTheMainWindowWhileTheSaveQuestionIsUpThenYesSavesWhereTheBoxSaid)
{
    const ScreenSize screen = displaySize();
    // With "crop sides", which the closed window takes with it too.
    runHeadless(artefacts / "reference", picture.string(), screen, [] {
        headless::click(cube_controls.crop_sides_box);
        headless::click(cube_controls.preview_button);
    },
        { kIdYes });
    const std::string expected = bytesOf(artefacts / "reference" / "vextora.bmp");
    ASSERT_FALSE(expected.empty());

    Program program(artefacts / "work", artefacts / "close-then-yes.log");
    ASSERT_TRUE(program.started());
    std::string main;
    ASSERT_NO_FATAL_FAILURE(answerStartupDialog(picture, artefacts, main));
    const Geometry window = geometryOf(main);
    ASSERT_TRUE(focus(main));
    clickAt(window.x + 5 + 150 + 5 + 6, window.y + 2 + 100 + 280 + 14); // "crop sides"
    clickAt(window.x + 5 + 115 + 47, window.y + 2 + 460 + 11); // "Preview/save"
    std::string question;
    ASSERT_TRUE(waitFor([&] {
        for (const std::string& id : visibleWindows("Vextora!")) {
            Geometry geometry = geometryOf(id);
            if (geometry.width != screen.width || geometry.height != screen.height)
                question = id;
        }
        return !question.empty();
    },
        30000))
        << "no save question";

    askToClose(main);
    ASSERT_TRUE(waitFor([&] { return visibleWindows(kMainTitle).empty(); }, 20000)) << "the main window stayed";
    ASSERT_TRUE(returnUntil(question, "Vextora!", [&] { return !shown(question, "Vextora!"); })); // Yes
    // The program ends once the question is answered; a box saying the file
    // could not be written would keep it.
    EXPECT_EQ(program.waitForExit(30000), 0);
    fs::path saved = artefacts / "work" / "vextora.bmp";
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_TRUE(bytesOf(saved) == expected) << "the saved BMP differs from the headless program's";
}

TEST_F(RealProgram, EveryCaptionReadsInFullInItsBox)
{
    // The program's own window, measured while its first Open dialog is up.
    const auto probe = run({ WINDOW_PROBE }, artefacts / "work");
    ASSERT_EQ(probe.exitCode, 0);
    std::istringstream lines(probe.output);
    int controls = 0;
    for (std::string line; std::getline(lines, line); ++controls) {
        std::istringstream fields(line);
        int kind = 0, width = 0, height = 0, neededWidth = 0, neededHeight = 0;
        fields >> kind >> width >> height >> neededWidth >> neededHeight;
        std::string caption;
        std::getline(fields >> std::ws, caption);
        switch (ControlKind(kind)) {
        case ControlKind::Group:
        case ControlKind::Radio:
        case ControlKind::CheckBox:
        case ControlKind::Button:
        case ControlKind::LText:
            EXPECT_LE(neededWidth, width) << caption;
            EXPECT_LE(neededHeight, height) << caption;
            EXPECT_GT(neededWidth, 0) << caption; // measured
            break;
        default:
            break;
        }
    }
    EXPECT_EQ(controls, 80);
}

TEST_F(RealProgram, TheFirstOpenDialogsNameFieldHoldsStarDotStarSelected)
{
    // What the user types replaces it.
    const auto probe = run({ WINDOW_PROBE, "--name-field" }, artefacts / "work");
    ASSERT_EQ(probe.exitCode, 0);
    EXPECT_EQ(probe.output, "*.*\t*.*\n");
}

TEST_F(RealProgram, AMainWindowTakenAwayFromOutsideEndsTheProgram)
{
    Program program(artefacts / "work", artefacts / "destroyed.log");
    ASSERT_TRUE(program.started());
    std::string main;
    ASSERT_NO_FATAL_FAILURE(answerStartupDialog(picture, artefacts, main));

    // No window manager's close request: another client destroys the window.
    // The program must end rather than live on without it; requests of its
    // own already on their way to the destroyed window may still fail, so
    // the exit code is 0 when the close ran in good order, else 1.
    run({ "xdotool", "windowclose", main });
    std::optional<int> code = program.waitForExit(30000);
    ASSERT_TRUE(code.has_value()) << "still running after its window was destroyed";
    EXPECT_TRUE(*code == 0 || *code == 1) << *code;
}

} // namespace

} // namespace vextora
