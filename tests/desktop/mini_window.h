// A main window like the program's, smaller: a tab control with the
// program's eight tabs, group boxes with buttons, check boxes and radio
// buttons on "Global Options", a view and controls on "front image". Shown
// on the real display; every handler call is logged.
#pragma once

#include "x_session.h"

#include "toolkit/backend.h"

#include <gtest/gtest.h>

namespace vextora::xtest {

struct HandlerCall {
    ControlId id;
    EventId event;
    std::vector<int> parameters;
    int checked; // isChecked(id) while the handler ran
    bool viewOnScreen; // the "front image" view was mapped while it ran
};

class MiniWindow : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Attaches the logging handler for Click (and Paint for the window).
    void logEvents();
    static std::vector<HandlerCall>& calls();
    std::vector<HandlerCall> clicksOf(ControlId id) const;
    std::vector<HandlerCall> paints() const;

    // The screen position of a point given in a control's own coordinates,
    // measured as the toolkit measures: from the tab control's corner for a
    // control on a page, from a group's corner for a control in it.
    Point onScreen(ControlId id, int x = 0, int y = 0) const;
    Point centreOf(ControlId id) const;
    void clickControl(ControlId id);
    void clickTab(int index); // 0-based, on its label

public:
    ControlId window = kNoControl, tabControl = kNoControl;
    std::vector<ControlId> tabs;
    ControlId colours = kNoControl, colourButton = kNoControl, effects = kNoControl, infoBox = kNoControl;
    ControlId quality = kNoControl;
    std::vector<ControlId> radios;
    ControlId exportEdit = kNoControl, previewButton = kNoControl;
    ControlId selectButton = kNoControl, flipBox = kNoControl, view = kNoControl;

private:
    int criticalsBefore_ = 0;
};

} // namespace vextora::xtest
