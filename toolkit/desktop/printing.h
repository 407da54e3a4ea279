// Printing through GTK's print dialog and print jobs. The dialog has no
// owner, so the main window stays live while it is up.
#pragma once

#include "toolkit/backend.h"

namespace vextora::desktop {

// The printer chosen is kept for the next printDocument.
PrintDialogResult printDialog();
// Sends the job's pages to the printer the last dialog chose, one printer dot
// per page pixel; a page that can't be made ends the job with what went before.
void printDocument(const PrintJob& job);

} // namespace vextora::desktop
