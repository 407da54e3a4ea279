// The native twin of each control in the toolkit's table: what it is, where
// it lies and the wxWidgets object that shows it, held by that object's own
// type so that nothing has to guess it.
#pragma once

#include "toolkit/desktop/host_panel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

namespace vextora::desktop {

// Weak references: the platform may take a native object away before we do
// (a frame takes its children with it).
using NativeControl = std::variant<std::monostate,
    wxWeakRef<wxFrame>, // a window
    wxWeakRef<HostPanel>, // a tab item: its page
    wxWeakRef<wxNotebook>,
    wxWeakRef<wxStaticBox>,
    wxWeakRef<wxRadioButton>,
    wxWeakRef<wxCheckBox>,
    wxWeakRef<wxButton>,
    wxWeakRef<wxStaticText>,
    wxWeakRef<wxTextCtrl>,
    wxWeakRef<SurfaceView>>;

struct Mirror {
    ControlKind kind = ControlKind::Window;
    ControlId parent = kNoControl;
    ControlId window = kNoControl; // the top-level window it lies in
    NativeControl native;
    wxWeakRef<HostPanel> host; // where it lies and where its drawn pixels are painted
    wxPoint origin; // its top-left corner on the host, as the toolkit measures
    std::string caption; // as last shown

    // The native object when it is a T and still there, else nullptr.
    template <typename T>
    T* as() const
    {
        const auto* ref = std::get_if<wxWeakRef<T>>(&native);
        return ref ? ref->get() : nullptr;
    }

    wxWindow* widget() const
    {
        return std::visit([](const auto& ref) -> wxWindow* {
            if constexpr (std::is_same_v<std::decay_t<decltype(ref)>, std::monostate>)
                return nullptr;
            else
                return ref.get();
        },
            native);
    }

    // The native control that shows the caption: a button, box, label or group.
    wxControl* captioned() const
    {
        return std::visit([](const auto& ref) -> wxControl* {
            using Ref = std::decay_t<decltype(ref)>;
            if constexpr (std::is_same_v<Ref, wxWeakRef<wxStaticBox>> || std::is_same_v<Ref, wxWeakRef<wxRadioButton>>
                || std::is_same_v<Ref, wxWeakRef<wxCheckBox>> || std::is_same_v<Ref, wxWeakRef<wxButton>>
                || std::is_same_v<Ref, wxWeakRef<wxStaticText>>)
                return ref.get();
            else
                return nullptr;
        },
            native);
    }
};

Mirror* findMirror(ControlId id);
Mirror& keepMirror(ControlId id, Mirror mirror);
std::optional<Mirror> dropMirror(ControlId id);
std::map<ControlId, Mirror>& allMirrors();

} // namespace vextora::desktop
