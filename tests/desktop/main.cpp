#include "toolkit/desktop/desktop_backend.h"
#include "x_session.h"

#include <gtest/gtest.h>

// Every test here needs the real display, which the test command provides.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    vextora::xtest::watchCriticals();
    if (!vextora::startDesktopBackend(argc, argv))
        return 1;
    return RUN_ALL_TESTS();
}
