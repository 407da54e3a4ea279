#include "toolkit/desktop/desktop_backend.h"
#include "x_session.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Every test here needs the real display, which the test command provides.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    vextora::xtest::watchCriticals();
    // The session the program under test starts in: a scale of its own, and
    // none of the settings the desktop backend makes for itself.
    setenv("GDK_SCALE", "2", 1);
    unsetenv("GDK_BACKEND");
    unsetenv("GSETTINGS_BACKEND");
    if (!vextora::startDesktopBackend(argc, argv))
        return 1;
    return RUN_ALL_TESTS();
}
