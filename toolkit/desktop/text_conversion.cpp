#include "toolkit/desktop/text_conversion.h"

#include <glib.h>

namespace vextora::desktop {

wxString toWx(const std::string& text)
{
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return wxString::FromUTF8(text.data(), text.size());
    // A file name in another encoding: show what can be shown.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    wxString shown = wxString::FromUTF8(valid);
    g_free(valid);
    return shown;
}

} // namespace vextora::desktop
