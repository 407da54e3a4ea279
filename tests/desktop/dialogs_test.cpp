// The platform's dialogs on a real X server, answered as a user would while
// their own loops run: message boxes, warnings, the Open, colour and print
// dialogs; and the desktop's editor started for a file.
#include "mini_window.h"
#include "shown_entries.h"

#include "toolkit/desktop/dialogs.h"
#include "toolkit/desktop/native_widgets.h"
#include "toolkit/desktop/printing.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>
#include <gtk/gtkunixprint.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, passed to posix_spawn so the probe starts with the test's own
// variables.
extern char** environ;

namespace vextora::xtest {

namespace {

namespace fs = std::filesystem;

// The newest window with this title once it has the keyboard, as a user
// would meet it.
GtkWindow* newestTitled(const std::string& title)
{
    // Windows with this title, newest last; one is returned only once it has keyboard focus, so
    // keys pressed afterwards reach it; otherwise nullptr, and the callbacks return false to look
    // again.
    std::vector<GtkWindow*> windows = windowsTitled(title);
    return windows.empty() || !gtk_window_has_toplevel_focus(windows.back()) ? nullptr : windows.back();
}

fs::path scratchDirectory()
{
    // A folder named after the process id, so concurrent test processes get separate files; tests
    // remove it when done.
    fs::path directory = fs::temp_directory_path() / ("vextora-desktop-" + std::to_string(getpid()));
    fs::create_directories(directory);
    return directory;
}

std::string readFile(const fs::path& path)
{
    // Reads the whole file as bytes; a missing file reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Names and pattern lists alternate: nine filters, a combined one first and "ALL FILES" with "*.*"
// last.
const std::vector<std::string> kPictureFilters = { "Images (bmp,jpg,png,ico,tiff)", "*.bmp;*.jpg;*.png;*.TIFF;*.png;*.XPM;*.ico",
    "bitmap", "*.bmp", "Jpeg", "*.jpg", "png", "*.png", "ico", "*.ico", "xpm", "*.XPM", "XBM", "*.XPM", "TIFF", "*.TIFF",
    "ALL FILES", "*.*" };

// Chooses "Print to File" with this PDF as its output in the next print dialog.
void answerPrintDialogWithFile(const fs::path& pdf)
{
    // Returns false until a Print dialog has focus and its selected printer is the virtual file
    // printer, then answers OK.
    whileModal([pdf] {
        GtkWindow* dialog = newestTitled("Print");
        if (!dialog)
            return false;
        GtkPrintUnixDialog* print = GTK_PRINT_UNIX_DIALOG(dialog);
        // The dialog hands out a settings object the caller owns, hence the unref once it is
        // handed back.
        GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(print);
        gtk_print_settings_set_printer(settings, "Print to File");
        // The output location is given as a file URI, not a plain path; the string is freed once
        // stored.
        gchar* uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        g_free(uri);
        gtk_print_unix_dialog_set_settings(print, settings);
        g_object_unref(settings);
        // Wait until the file printer is listed and chosen, then print.
        GtkPrinter* chosen = gtk_print_unix_dialog_get_selected_printer(print);
        if (!chosen || !gtk_printer_is_virtual(chosen))
            return false;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        return true;
    });
}

} // namespace

TEST(FilePatterns, MatchWithoutRegardToCaseAndStarDotStarMatchesEverything)
{
    struct Case {
        const char* name;
        const char* patterns;
        bool matches;
    };
    // Matching ignores case and needs the whole suffix, so ".bmp.txt" fails. Any of several
    // ";"-separated patterns counts, with an empty one skipped. "*.*" takes a name without a dot,
    // and an empty pattern list matches nothing.
    const Case cases[] = {
        { "photo.bmp", "*.bmp", true },
        { "PHOTO.BMP", "*.bmp", true },
        { "Photo.Tiff", "*.TIFF", true },
        { "photo.bmp.txt", "*.bmp", false },
        { "photo.jpg", "*.bmp;*.jpg;*.png", true },
        { "photo.jpeg", "*.bmp;*.jpg;*.png", false },
        { "README", "*.*", true },
        { "README", "*.bmp", false },
        { "x.png", "*.bmp;;*.png", true },
        { "x.png", "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktop::matchesFilePattern(c.name, c.patterns), c.matches) << c.name << " ~ " << c.patterns;
}

TEST_F(MiniWindow, TheSaveQuestionStandsOverThePreviewAndLeavesTheMainWindowLive)
{
    logEvents();
    ScreenSize screen = measureControlSize(kScreen);
    // A window with the preview's title, made full-screen, for the question to sit over.
    ControlId preview = create(ControlKind::Window, "Vextora!", kNoControl, 10, 10, screen.width - 20, screen.height - 20);
    applyWindowShowState(preview, "fullscreen");
    // 100 ms of events lets the window map before the question appears.
    pumpFor(100);
    bool checked = false;
    whileModal([&] {
        GtkWindow* box = nullptr;
        // The full-screen window has the same title, so only a message dialog counts; the last one
        // found wins.
        for (GtkWindow* candidate : windowsTitled("Vextora!")) {
            if (GTK_IS_MESSAGE_DIALOG(candidate))
                box = candidate;
        }
        if (!box || !gtk_window_has_toplevel_focus(box))
            return false;
        // The question is transient for the full-screen window, not the main one.
        EXPECT_EQ(gtk_window_get_transient_for(box), desktop::nativeWindow(preview));
        GtkWidget* yes = dialogButton(box, kIdYes);
        GtkWidget* no = dialogButton(box, kIdNo);
        // Yes and No present, and no button with response 1.
        EXPECT_TRUE(yes && no && !dialogButton(box, 1));
        if (yes && no) {
            EXPECT_EQ(buttonLabel(yes), "_Yes");
            EXPECT_EQ(buttonLabel(no), "_No");
        }
        gchar* text = nullptr;
        g_object_get(box, "text", &text, nullptr);
        EXPECT_STREQ(text, "save this image?");
        g_free(text);
        // The main window answers while the question is up.
        gtk_window_present(desktop::nativeWindow(window));
        // The click is recorded at once, so the question leaves the main window working.
        clickControl(previewButton);
        EXPECT_EQ(clicksOf(previewButton).size(), 1u);
        // Back to the box, waiting for focus before the key, or Return would go to the main
        // window.
        gtk_window_present(box);
        if (!pumpUntil([&] { return gtk_window_has_toplevel_focus(box); }))
            return false;
        pressKey("Return"); // Yes is the default
        checked = true;
        return true;
    });
    // showMessageBox runs its own loop while the callback above answers it.
    EXPECT_EQ(showMessageBox("save this image?", "Vextora!", kMbYesNo), kIdYes);
    EXPECT_TRUE(checked);
    destroy(preview);
}

TEST_F(MiniWindow, AYesNoBoxNeedsAButtonAndNoAnswersSeven)
{
    whileModal([&] {
        GtkWindow* box = newestTitled("Question");
        if (!box)
            return false;
        pressKey("Escape");
        // A box without Cancel must survive Escape; No is then clicked directly.
        EXPECT_FALSE(windowsTitled("Question").empty()) << "Escape closed a box without a Cancel";
        gtk_button_clicked(GTK_BUTTON(dialogButton(box, kIdNo)));
        return true;
    });
    EXPECT_EQ(showMessageBox("go on?", "Question", kMbYesNo), kIdNo);
}

TEST_F(MiniWindow, AnErrorBoxHasOneOkButtonAndTheErrorIcon)
{
    GtkMessageType type = GTK_MESSAGE_OTHER;
    std::string iconName;
    whileModal([&] {
        GtkWindow* box = newestTitled("Error");
        if (!box)
            return false;
        g_object_get(box, "message-type", &type, nullptr);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GtkWidget* image = gtk_message_dialog_get_image(GTK_MESSAGE_DIALOG(box));
        G_GNUC_END_IGNORE_DEPRECATIONS
        const gchar* name = nullptr;
        // The icon name is read only from a shown image widget; otherwise iconName stays empty and
        // the check below fails.
        if (GTK_IS_IMAGE(image) && gtk_widget_get_mapped(image))
            gtk_image_get_icon_name(GTK_IMAGE(image), &name, nullptr);
        iconName = name ? name : "";
        // OK carries response 1; the error box has no Yes.
        EXPECT_TRUE(dialogButton(box, 1));
        EXPECT_FALSE(dialogButton(box, kIdYes));
        pressKey("Return");
        return true;
    });
    EXPECT_EQ(showMessageBox("Can't load selected image", "Error", kMbIconError), 1);
    EXPECT_EQ(type, GTK_MESSAGE_ERROR);
    EXPECT_EQ(iconName, "dialog-error");
}

TEST_F(MiniWindow, AWarningAnsweredWithNoMoreWarningsSilencesTheRest)
{
    int boxes = 0;
    whileModal([&] {
        GtkWindow* box = newestTitled("Warning");
        if (!box)
            return false;
        ++boxes;
        gchar* text = nullptr;
        g_object_get(box, "text", &text, nullptr);
        EXPECT_STREQ(text, "Unable to open 'no such picture.bmp', in ReadDIB");
        g_free(text);
        gtk_dialog_response(GTK_DIALOG(box), 2); // continue without warnings
        return true;
    });
    // The missing file gives nullptr and raises the warning, answered once.
    EXPECT_EQ(loadBitmapFromFile("no such picture.bmp"), nullptr);
    // 100 ms for any further box to appear before counting.
    pumpFor(100);
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(windowsTitled("Warning").empty());
}

TEST_F(MiniWindow, TheOpenDialogOffersTheFiltersInOrderAndTakesATypedPath)
{
    // An upper-case extension and text content: the dialog only needs the file to exist.
    fs::path picture = scratchDirectory() / "Typed Picture.BMP";
    std::ofstream(picture) << "not really a picture";
    logEvents();
    whileModal([&] {
        GtkWindow* dialog = newestTitled("Open");
        if (!dialog)
            return false;
        EXPECT_TRUE(GTK_IS_FILE_CHOOSER(dialog));
        EXPECT_EQ(gtk_window_get_transient_for(dialog), desktop::nativeWindow(window));
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        GSList* filters = gtk_file_chooser_list_filters(chooser);
        std::vector<std::string> names;
        for (GSList* item = filters; item; item = item->next)
            names.push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(item->data)));
        // The first, combined filter is the one selected when the dialog opens.
        EXPECT_EQ(gtk_file_chooser_get_filter(chooser), filters ? filters->data : nullptr);
        // The "bitmap" filter takes upper-case names too; "ALL FILES" takes names without a dot.
        if (g_slist_length(filters) == 9) {
            // Only the display name is set and flagged in contains, so each filter judges the name
            // alone.
            GtkFileFilterInfo upper { GTK_FILE_FILTER_DISPLAY_NAME, nullptr, nullptr, "SCAN.BMP", nullptr };
            GtkFileFilterInfo other { GTK_FILE_FILTER_DISPLAY_NAME, nullptr, nullptr, "scan.jpg", nullptr };
            GtkFileFilterInfo bare { GTK_FILE_FILTER_DISPLAY_NAME, nullptr, nullptr, "README", nullptr };
            EXPECT_TRUE(gtk_file_filter_filter(GTK_FILE_FILTER(g_slist_nth_data(filters, 1)), &upper));
            EXPECT_FALSE(gtk_file_filter_filter(GTK_FILE_FILTER(g_slist_nth_data(filters, 1)), &other));
            EXPECT_TRUE(gtk_file_filter_filter(GTK_FILE_FILTER(g_slist_nth_data(filters, 8)), &bare));
        }
        g_slist_free(filters);
        // Filter names in the order of kPictureFilters, patterns left out.
        EXPECT_EQ(names, (std::vector<std::string> { kPictureFilters[0], "bitmap", "Jpeg", "png", "ico", "xpm", "XBM", "TIFF", "ALL FILES" }));
        // The main window takes no click while the dialog is up.
        clickControl(previewButton);
        EXPECT_TRUE(clicksOf(previewButton).empty());
        gtk_window_present(dialog);
        // Focus first, so the typed text goes to the dialog.
        EXPECT_TRUE(pumpUntil([&] { return gtk_window_has_toplevel_focus(dialog); }));
        typeText(picture.string()); // a "/" opens the field for a location
        // The location field completes what it is given in the background; a
        // Return that comes too early only ends that.
        whileModal([&] {
            // Returns true once the dialog is gone; otherwise waits 300 ms for the completion and
            // presses Return again.
            if (windowsTitled("Open").empty())
                return true;
            pumpFor(300);
            pressKey("Return");
            return false;
        });
        return true;
    });
    // The typed path comes back as the chosen file.
    EXPECT_EQ(chooseFileToOpen(window, "*.*", kPictureFilters), picture.string());
    fs::remove_all(picture.parent_path());
}

TEST_F(MiniWindow, TheOpenDialogsNameFieldFirstHoldsTheInitialName)
{
    struct Case {
        const char* initialName;
        std::vector<ShownEntry> shown;
        std::vector<int> responses;
    };
    const Case cases[] = {
        // "*.*" names no file: accepting it leaves the dialog up.
        { "*.*", { { "*.*", "*.*" } }, { GTK_RESPONSE_ACCEPT, GTK_RESPONSE_CANCEL } },
        { "", {}, { GTK_RESPONSE_CANCEL } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("initial name \"") + c.initialName + "\"");
        std::vector<ShownEntry> shown;
        std::vector<int> responses;
        // Set once Return has been pressed; from then on the callback waits for the dialog's
        // answer.
        bool accepting = false;
        whileModal([&] {
            GtkWindow* dialog = newestTitled("Open");
            if (!accepting) {
                if (!dialog)
                    return false;
                // What the dialog's text fields show before anything is typed.
                shown = shownEntries(GTK_WIDGET(dialog));
                // Records every response the dialog emits, including an accept that leaves it up;
                // the + turns the lambda into a plain function pointer for G_CALLBACK.
                g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, gint response, gpointer data) {
                    static_cast<std::vector<int>*>(data)->push_back(response);
                }),
                    &responses);
                // No name field shown: cancel at once.
                if (shown.empty()) {
                    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
                    return true;
                }
                pressKey("Return");
                accepting = true;
                return false;
            }
            if (windowsTitled("Open").empty())
                return true; // the accept took it away
            // No response yet: look again.
            if (responses.empty())
                return false;
            // The accept was refused and the dialog stays, so cancel it, giving the second
            // response.
            gtk_dialog_response(GTK_DIALOG(windowsTitled("Open").back()), GTK_RESPONSE_CANCEL);
            return true;
        });
        // Neither case ends with a chosen file.
        EXPECT_EQ(chooseFileToOpen(window, c.initialName, kPictureFilters), "");
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(responses, c.responses);
    }
}

TEST_F(MiniWindow, TheOpenDialogTakesOnlyAnExistingFileAndCancelGivesNothing)
{
    fs::path missing = scratchDirectory() / "missing.bmp";
    int step = 0;
    whileModal([&] {
        GtkWindow* dialog = newestTitled("Open");
        if (!dialog)
            return false;
        if (step == 0) {
            // A path that does not exist, then accept.
            gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), missing.c_str());
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
            step = 1;
            return false; // still up?
        }
        // Reached only while a dialog is still up after the accept; Escape cancels it.
        pressKey("Escape");
        return true;
    });
    EXPECT_EQ(chooseFileToOpen(window, "", kPictureFilters), "");
    // Shows the accept step ran.
    EXPECT_EQ(step, 1);
    fs::remove_all(missing.parent_path());
}

TEST_F(MiniWindow, TheColourDialogOpensOnTheColourCancelKeepsItAndAChoiceStaysForTheRun)
{
    const ColorValue guide = makeColorValue(40, 40, 255);
    GdkRGBA shown {};
    whileModal([&] {
        GtkWindow* dialog = newestTitled("Color");
        if (!dialog)
            return false;
        // The colour the dialog opens with.
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &shown);
        EXPECT_EQ(gtk_window_get_transient_for(dialog), desktop::nativeWindow(window));
        pressKey("Escape");
        return true;
    });
    // Escape gives back the colour passed in.
    EXPECT_EQ(pickColorWithDialog(window, guide), guide);
    // The dialog opened on the guide: 40/255, 40/255 and 1, within 1e-6.
    EXPECT_NEAR(shown.red, 40 / 255.0, 1e-6);
    EXPECT_NEAR(shown.green, 40 / 255.0, 1e-6);
    EXPECT_NEAR(shown.blue, 1.0, 1e-6);

    whileModal([&] {
        GtkWindow* dialog = newestTitled("Color");
        if (!dialog)
            return false;
        GdkRGBA chosen { 200 / 255.0, 10 / 255.0, 20 / 255.0, 1.0 };
        gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &chosen);
        // OK takes the colour set just above.
        gtk_button_clicked(GTK_BUTTON(dialogButton(dialog, GTK_RESPONSE_OK)));
        return true;
    });
    EXPECT_EQ(pickColorWithDialog(window, guide), makeColorValue(200, 10, 20));

    // The colour chosen is among the dialog's custom colours for the rest of
    // the run, and only in this run's memory.
    GSettings* chooserSettings = g_settings_new("org.gtk.Settings.ColorChooser");
    // custom-colors holds (red, green, blue, alpha) doubles; each channel is scaled back to 0 to
    // 255 and rounded, so 200/255 gives 200.
    GVariant* custom = g_settings_get_value(chooserSettings, "custom-colors");
    bool kept = false;
    for (gsize i = 0; i < g_variant_n_children(custom); ++i) {
        double red = 0, green = 0, blue = 0, alpha = 0;
        g_variant_get_child(custom, i, "(dddd)", &red, &green, &blue, &alpha);
        kept = kept || (std::lround(red * 255) == 200 && std::lround(green * 255) == 10 && std::lround(blue * 255) == 20);
    }
    g_variant_unref(custom);
    EXPECT_TRUE(kept);
    // The default backend comes back with a reference, released below.
    GSettingsBackend* backend = g_settings_backend_get_default();
    // The memory backend keeps settings only for this process.
    EXPECT_STREQ(G_OBJECT_TYPE_NAME(backend), "GMemorySettingsBackend");
    g_object_unref(backend);
    g_object_unref(chooserSettings);
}

TEST_F(MiniWindow, CancellingThePrintDialogPrintsNothing)
{
    whileModal([&] {
        GtkWindow* dialog = newestTitled("Print");
        if (!dialog)
            return false;
        // The print dialog has no parent window.
        EXPECT_EQ(gtk_window_get_transient_for(dialog), nullptr);
        pressKey("Escape");
        return true;
    });
    EXPECT_EQ(runPrintDialog(1, 0, 0), "");
    // A cancelled dialog leaves the printer page's right edge at 0.
    EXPECT_EQ(getRect(kPrinter).right, 0);
}

TEST_F(MiniWindow, APrintToFileMakesOneJobOfOnePageAtThePrintersDots)
{
    fs::path pdf = scratchDirectory() / "printed.pdf";
    answerPrintDialogWithFile(pdf);
    // The chosen printer's name comes back.
    EXPECT_EQ(runPrintDialog(1, 0, 0), "Print to File");
    RectBounds page = getRect(kPrinter);
    ASSERT_GT(page.right, 1000); // a paper page at the printer's 300 dots per inch
    ASSERT_GT(page.bottom, 1000);
    // One document of one page with one red rectangle.
    beginPrintDocument("PrintVextora");
    beginPrintPage();
    storePenColor(kPrinter, makeColorValue(255, 0, 0));
    plotRectangle(kPrinter, 1, 10, 10, 200, 100);
    finishPrintPage();
    finishPrintDocument();
    releasePrinter();
    // The file is written asynchronously; waits up to 10 seconds for it to exist with content.
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; }, 10000));
    std::string content = readFile(pdf);
    // The page went out as one picture of the page's own dots.
    EXPECT_NE(content.find("/Width " + std::to_string(page.right)), std::string::npos);
    EXPECT_NE(content.find("/Height " + std::to_string(page.bottom)), std::string::npos);
    size_t pages = 0;
    // "/Type /Pages" starts like "/Type /Page" and is 12 characters long, so each hit is compared
    // over 12 characters and counted only if it isn't that.
    for (size_t at = content.find("/Type /Page"); at != std::string::npos; at = content.find("/Type /Page", at + 1))
        pages += content.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_EQ(pages, 1u);
    // The document name is written into the PDF.
    EXPECT_NE(content.find("PrintVextora"), std::string::npos);
    fs::remove_all(pdf.parent_path());
}

TEST_F(MiniWindow, APageTooLargeForThePrinterPictureSendsNoJob)
{
    fs::path pdf = scratchDirectory() / "refused.pdf";
    answerPrintDialogWithFile(pdf);
    ASSERT_EQ(runPrintDialog(1, 0, 0), "Print to File");
    // Wider than cairo makes pictures: the page can't be drawn.
    PrintJob job { "Print to File", "PrintVextora", {} };
    job.pages.emplace_back(allocDibImage(40000, 2));
    desktop::printDocument(job);
    // No file, or an empty one.
    EXPECT_TRUE(!fs::exists(pdf) || fs::file_size(pdf) == 0);
    releasePrinter();
    fs::remove_all(pdf.parent_path());
}

TEST(FatalError, TheBoxStaysUntilAnsweredThenTheCleanUpRunsAndTheExitCodeIsOne)
{
    // Pipe for the probe's stdout: the child gets the write end as descriptor 1 and closes the
    // read end.
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    char* argv[] = { const_cast<char*>(FATAL_PROBE), nullptr };
    pid_t probe = 0;
    ASSERT_EQ(posix_spawn(&probe, FATAL_PROBE, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so the read loop below ends when the probe exits.
    close(output[1]);

    // Another process's box: found, and answered, through the X server.
    auto sawBox = [] {
        // xdotool lists visible windows named exactly "Error"; any line of output counts as found.
        std::FILE* search = popen("xdotool search --onlyvisible --name '^Error$'", "r");
        char id[32] = {};
        bool found = search && std::fgets(id, sizeof id, search);
        if (search)
            pclose(search);
        return found;
    };
    ASSERT_TRUE(pumpUntil(sawBox, 20000));
    // 300 ms more; the probe must still be running, waiting on the box.
    pumpFor(300);
    int status = 0;
    EXPECT_EQ(waitpid(probe, &status, WNOHANG), 0) << "gone before the box was answered";
    // Return until it is taken: the box may not have the keyboard yet.
    bool ended = false;
    // Up to ten Returns, each followed by up to a second's wait for the probe to exit.
    for (int tries = 0; tries < 10 && !ended; ++tries) {
        pressKey("Return");
        ended = pumpUntil([&] { return waitpid(probe, &status, WNOHANG) == probe; }, 1000);
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status));
    // Exit code 1, after the clean-up wrote its line.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string said;
    char buffer[256];
    // Reads until end of file, which comes once the probe has exited.
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, size_t(got));
    close(output[0]);
    EXPECT_EQ(said, "cleaned up\n");
}

TEST(Shell, TheEditorGetsThePathAsOneArgumentInTheStartEnvironmentAndIsNotWaitedFor)
{
    fs::path directory = scratchDirectory();
    fs::path record = directory / "arguments";
    fs::path fake = directory / "xdg-open";
    // A fake xdg-open: writes each argument on its own line into a .part file, dumps its
    // environment, renames the file into place so the record appears only complete, then sleeps a
    // second.
    std::ofstream(fake) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string() << ".part'\n"
                        << "env > '" << record.string() << ".env'\n"
                        << "mv '" << record.string() << ".part' '" << record.string() << "'\nsleep 1\n";
    fs::permissions(fake, fs::perms::owner_all);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The fake comes first on PATH.
    setenv("PATH", (directory.string() + ":" + oldPath).c_str(), 1);

    struct Case {
        std::string path;
        std::string received;
    };
    // Shell characters arrive as one unchanged argument; a name starting with "-" arrives as
    // "./-v.bmp".
    const Case cases[] = {
        { "/tmp/my pictures/it's \"$(touch x)\"; a.bmp", "/tmp/my pictures/it's \"$(touch x)\"; a.bmp" },
        { "-v.bmp", "./-v.bmp" }, // never an option
    };
    for (const Case& c : cases) {
        // Removed first, so the wait sees only this case's record.
        fs::remove(record);
        shellExecute("edit", c.path, 1);
        ASSERT_TRUE(pumpUntil([&] { return fs::exists(record); }, 5000));
        EXPECT_EQ(readFile(record), c.received + "\n");
    }
    // PATH restored; the environment file read below is the last case's.
    setenv("PATH", oldPath.c_str(), 1);

    // As the test's main started the program (tests/desktop/main.cpp), not
    // as the program set them for itself.
    std::istringstream environment(readFile(record.string() + ".env"));
    std::vector<std::string> variables;
    for (std::string line; std::getline(environment, line);)
        variables.push_back(line);
    auto has = [&](const std::string& variable) { return std::find(variables.begin(), variables.end(), variable) != variables.end(); };
    auto named = [&](const std::string& name) {
        return std::any_of(variables.begin(), variables.end(), [&](const std::string& v) { return v.rfind(name + "=", 0) == 0; });
    };
    // GDK_SCALE is present, while GSETTINGS_BACKEND and GDK_BACKEND are absent from the editor's
    // environment even though this process has GSETTINGS_BACKEND.
    EXPECT_TRUE(has("GDK_SCALE=2"));
    EXPECT_FALSE(named("GSETTINGS_BACKEND"));
    EXPECT_FALSE(named("GDK_BACKEND"));
    EXPECT_TRUE(has("PATH=" + directory.string() + ":" + oldPath)); // the rest as the program has it
    EXPECT_STREQ(std::getenv("GSETTINGS_BACKEND"), "memory"); // the program's own stay

    // The editor still runs, yet it is no child of ours to wait for or leave behind.
    errno = 0;
    // waitpid(-1) fails with ECHILD: no child of this process is left.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    fs::remove_all(directory);
}

} // namespace vextora::xtest
