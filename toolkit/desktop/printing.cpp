#include "toolkit/desktop/printing.h"

#include "toolkit/desktop/main_loop.h"
#include "toolkit/desktop/top_level_windows.h"

#include <cairo-pdf.h>
#include <cmath>
#include <gtk/gtkunixprint.h>

namespace vextora::desktop {

namespace {

constexpr int kDefaultDotsPerInch = 300;

// The printer, settings and page the last dialog chose, for the job that follows.
struct ChosenPrinter {
    GtkPrinter* printer = nullptr;
    GtkPrintSettings* settings = nullptr;
    GtkPageSetup* page = nullptr;
    int dotsPerInch = kDefaultDotsPerInch;

    void clear()
    {
        g_clear_object(&printer);
        g_clear_object(&settings);
        g_clear_object(&page);
    }
};

ChosenPrinter& chosen()
{
    static ChosenPrinter printer;
    return printer;
}

int dotsPerInchOf(GtkPrintSettings* settings)
{
    int resolution = settings ? gtk_print_settings_get_resolution(settings) : 0;
    return resolution > 0 ? resolution : kDefaultDotsPerInch;
}

// The page as a cairo picture; nullptr when cairo can't make one that size.
cairo_surface_t* pageImage(const DibImage& page)
{
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, page.width, page.height);
    unsigned char* rows = cairo_surface_status(image) == CAIRO_STATUS_SUCCESS ? cairo_image_surface_get_data(image) : nullptr;
    if (!rows) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    cairo_surface_flush(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < page.height; ++y) {
        const uint8_t* bgr = dibRow(page, y);
        auto* out = reinterpret_cast<uint32_t*>(rows + size_t(y) * size_t(stride));
        for (int x = 0; x < page.width; ++x, bgr += 3)
            out[x] = uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
    }
    cairo_surface_mark_dirty(image);
    return image;
}

} // namespace

// No owner and no grab: the main window stays live while it is up.
PrintDialogResult printDialog()
{
    GtkWidget* dialog = gtk_print_unix_dialog_new("Print", nullptr);
    GtkPrintUnixDialog* unixDialog = GTK_PRINT_UNIX_DIALOG(dialog);
    GtkPrintSettings* start = gtk_print_settings_new();
    gtk_print_settings_set_resolution(start, kDefaultDotsPerInch);
    gtk_print_unix_dialog_set_settings(unixDialog, start);
    g_object_unref(start);
    gtk_print_unix_dialog_set_embed_page_setup(unixDialog, TRUE);

    struct Run {
        NestedLoop loop;
        int response = GTK_RESPONSE_CANCEL;
    } run;
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, gint response, gpointer data) {
        auto* run = static_cast<Run*>(data);
        run->response = response;
        run->loop.quit();
    }),
        &run);
    keepOnClose(dialog);
    presentWhenMapped(dialog);
    gtk_widget_show(dialog);
    run.loop.run();

    PrintDialogResult result;
    if (run.response != GTK_RESPONSE_OK) {
        gtk_widget_destroy(dialog);
        return result; // Cancelled
    }
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(unixDialog);
    if (!printer) {
        gtk_widget_destroy(dialog);
        result.outcome = PrintDialogResult::Outcome::Failed;
        result.failureCode = 4104;
        result.failure = "runPrintDialog: no printer could be chosen.";
        return result;
    }
    ChosenPrinter& choice = chosen();
    choice.clear();
    choice.printer = GTK_PRINTER(g_object_ref(printer));
    choice.settings = gtk_print_unix_dialog_get_settings(unixDialog); // a new reference
    choice.page = GTK_PAGE_SETUP(g_object_ref(gtk_print_unix_dialog_get_page_setup(unixDialog)));
    choice.dotsPerInch = dotsPerInchOf(choice.settings);
    gtk_widget_destroy(dialog);

    // The printable part of the page, in the printer's dots.
    result.outcome = PrintDialogResult::Outcome::Chosen;
    result.printerName = gtk_printer_get_name(choice.printer);
    result.pageWidth = static_cast<int>(std::floor(gtk_page_setup_get_page_width(choice.page, GTK_UNIT_INCH) * choice.dotsPerInch));
    result.pageHeight = static_cast<int>(std::floor(gtk_page_setup_get_page_height(choice.page, GTK_UNIT_INCH) * choice.dotsPerInch));
    return result;
}

void printDocument(const PrintJob& job)
{
    ChosenPrinter& choice = chosen();
    if (!choice.printer || job.pages.empty())
        return;
    GtkPrintJob* printJob = gtk_print_job_new(job.documentName.c_str(), choice.printer, choice.settings, choice.page);
    cairo_surface_t* surface = gtk_print_job_get_surface(printJob, nullptr);
    if (!surface) {
        g_object_unref(printJob);
        return;
    }
    // Cairo reports a failure only through the status of what failed, and a
    // surface in error draws nothing: a job missing a page is not sent.
    bool whole = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    // A file keeps the document's name where a spooler would show it.
    if (whole && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_PDF)
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, job.documentName.c_str());
    cairo_t* cr = cairo_create(surface);
    // The page's own coordinates start at the printable part's corner, one
    // unit per printer dot.
    const double pointsPerDot = 72.0 / choice.dotsPerInch;
    for (const ImagePtr& page : job.pages) {
        if (!whole)
            break;
        if (!page)
            continue;
        cairo_surface_t* image = pageImage(*page);
        if (!image) {
            whole = false;
            break;
        }
        cairo_save(cr);
        cairo_translate(cr, gtk_page_setup_get_left_margin(choice.page, GTK_UNIT_POINTS),
            gtk_page_setup_get_top_margin(choice.page, GTK_UNIT_POINTS));
        cairo_scale(cr, pointsPerDot, pointsPerDot);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_show_page(cr);
        cairo_surface_destroy(image);
        whole = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface); // the document's end goes into the spool before it is sent
    whole = whole && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;

    if (whole) {
        // Sending finishes in the main loop; wait for it, still dispatching.
        struct Send {
            NestedLoop loop;
        } send;
        gtk_print_job_send(
            printJob,
            [](GtkPrintJob*, gpointer data, const GError*) { static_cast<Send*>(data)->loop.quit(); },
            &send, nullptr);
        send.loop.run();
    }
    g_object_unref(printJob);
    choice.clear();
}

} // namespace vextora::desktop
