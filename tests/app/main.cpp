// Shell tests run without a screen, under the program's own application object (its
// font, its error report, Qt's Russian texts): the offscreen platform is chosen
// before that object exists.
#include "app/uApplication.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TVelmoraApp app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
