// The printer: chosen in the print dialog, then one document of pages drawn
// like any surface and handed to the backend whole.
#include "toolkit/toolkit_state.h"

#include "imaging/fatal_error.h"

#include <algorithm>

namespace vextora {

// The three arguments go unused, because the backend's dialog starts from its own copies and
// range. On Chosen, the whole printer state is reset before the new printer is recorded, so any
// document or page left open from an earlier choice is dropped.
std::string runPrintDialog(int /*copies*/, int /*fromPage*/, int /*toPage*/)
{
    PrintDialogResult result = currentBackend().printDialog();
    switch (result.outcome) {
    case PrintDialogResult::Outcome::Failed:
        raiseFatalError(result.failureCode, result.failure);
    case PrintDialogResult::Outcome::Cancelled:
        return {};
    case PrintDialogResult::Outcome::Chosen:
        break;
    }
    PrinterState& printer = toolkitState().printer;
    printer = PrinterState {};
    printer.chosen = true;
    printer.name = result.printerName;
    // Negative page sizes from the backend are clamped to 0 before beginPrintPage allocates a page
    // of this size.
    printer.pageWidth = std::max(result.pageWidth, 0);
    printer.pageHeight = std::max(result.pageHeight, 0);
    return result.printerName;
}

void beginPrintDocument(const std::string& documentName)
{
    PrinterState& printer = toolkitState().printer;
    // The calls must come in order: a chosen printer, then one document at a time. A begin call
    // while a document is already open does nothing.
    if (!printer.chosen || printer.documentOpen)
        return;
    printer.documentOpen = true;
    printer.job = PrintJob { printer.name, documentName, {} };
}

void beginPrintPage()
{
    PrinterState& printer = toolkitState().printer;
    if (!printer.documentOpen || printer.pageOpen)
        return;
    printer.page = Surface {};
    printer.page.owned.reset(allocDibImage(printer.pageWidth, printer.pageHeight));
    // If the page bitmap can't be allocated, pageOpen stays false. Drawing on kPrinter then finds
    // no surface, and finishPrintPage adds nothing.
    if (!printer.page.owned)
        return;
    fillCanvas(canvasOf(printer.page), BgrColor { 255, 255, 255 }); // paper
    printer.pageOpen = true;
}

void finishPrintPage()
{
    PrinterState& printer = toolkitState().printer;
    if (!printer.pageOpen)
        return;
    // The page's pixels move into the job, and the Surface is reset so the next page starts empty.
    printer.job.pages.push_back(std::move(printer.page.owned));
    printer.page = Surface {};
    printer.pageOpen = false;
}

void finishPrintDocument()
{
    PrinterState& printer = toolkitState().printer;
    if (!printer.documentOpen)
        return;
    // A page still open is closed first, so it becomes part of the job.
    finishPrintPage();
    printer.documentOpen = false;
    // The job is moved out and the state cleared before the backend call, so the printer stays
    // chosen but holds no document while the backend prints.
    PrintJob job = std::move(printer.job);
    printer.job = PrintJob {};
    currentBackend().printDocument(job);
}

// Forgets the chosen printer together with any unfinished document or page.
void releasePrinter() { toolkitState().printer = PrinterState {}; }

} // namespace vextora
