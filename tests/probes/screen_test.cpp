// SPDX-License-Identifier: MIT
// The screen size of the running GUI is the screen's own pixel geometry, whatever scale
// the desktop applies: a 1366*768 laptop screen at 150 % is still 1366*768.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <string>

#include "probes/cls_system.h"
#include "probes/linux/screen_source.h"

TEST(ProbesLinuxScreen, NativePixelsAtAFractionalScale) {
    // Qt's offscreen platform with one 1366*768 screen, scaled by 1.5 as a desktop would.
    const std::string platform = std::string("offscreen:configfile=") + TEST_SOURCE_DIR +
                                 "/fixtures/screens/laptop-1366x768.json";
    ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    ::setenv("QT_SCALE_FACTOR", "1.5", 1);
    int argc = 1;
    char name[] = "probes_screen_test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    tansaku::probes::linuxfs::UseQtGuiScreen();  // as the program's window part does
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_DOUBLE_EQ(screen->devicePixelRatio(), 1.5);
    // The logical size times the scale does not give the screen back.
    ASSERT_EQ(screen->size(), QSize(911, 512));

    const auto size = tansaku::probes::linuxfs::screenFromGui();
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 1366);
    EXPECT_EQ(size->height, 768);

    tansaku::probes::clsSystem system;
    std::u16string resolution;
    system.ScreenInfo(resolution);
    EXPECT_EQ(resolution, u"1366*768");
}
