// The toolkit's texts (UTF-8, or file names in another encoding) for wxWidgets.
#pragma once

#include <string>
#include <wx/string.h>

namespace vextora::desktop {

wxString toWx(const std::string& text);

} // namespace vextora::desktop
