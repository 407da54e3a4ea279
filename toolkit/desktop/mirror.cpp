/*
 * Keeps every control's Mirror in one process-wide map keyed by ControlId, made on first use, and
 * reaches a window's or control's GTK widget through the weak references a mirror holds. Pointers
 * and references into the map stay valid until that entry is erased.
 */
#include "toolkit/desktop/mirror.h"

#include "toolkit/desktop/native_widgets.h"

namespace vextora::desktop {

namespace {

std::map<ControlId, Mirror>& table()
{
    static std::map<ControlId, Mirror> mirrors;
    return mirrors;
}

} // namespace

Mirror* findMirror(ControlId id)
{
    auto found = table().find(id);
    return found == table().end() ? nullptr : &found->second;
}

// Replaces any mirror already kept for the id and returns the stored one.
Mirror& keepMirror(ControlId id, Mirror mirror) { return table().insert_or_assign(id, std::move(mirror)).first->second; }

std::optional<Mirror> dropMirror(ControlId id)
{
    auto found = table().find(id);
    if (found == table().end())
        return std::nullopt;
    Mirror mirror = std::move(found->second);
    table().erase(found);
    return mirror;
}

std::map<ControlId, Mirror>& allMirrors() { return table(); }

GtkWindow* nativeWindow(ControlId window)
{
    const Mirror* mirror = findMirror(window);
    wxFrame* frame = mirror ? mirror->as<wxFrame>() : nullptr;
    return frame ? GTK_WINDOW(frame->GetHandle()) : nullptr;
}

GtkWidget* nativeWidget(ControlId id)
{
    const Mirror* mirror = findMirror(id);
    wxWindow* widget = mirror ? mirror->widget() : nullptr;
    return widget ? widget->GetHandle() : nullptr;
}

} // namespace vextora::desktop
