// SPDX-License-Identifier: MIT
// The application icon built into the window module against the PNG pictures installed
// for the icon theme: the same sizes, in the order of their folders' names, and the same
// pixels, as a window gets them (a pixmap of each size).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "app/icon/program_icon.h"

namespace {

TEST(ProgramIcon, HoldsEveryInstalledPicturePixelForPixel) {
    const QDir hicolor(QStringLiteral(TEST_BINARY_DIR "/share/icons/hicolor"));
    QList<QSize> expected;
    for (const QString& folder : hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString file = hicolor.filePath(folder + QStringLiteral("/apps/tansaku.png"));
        if (QFileInfo::exists(file)) expected << QImage(file).size();
    }
    ASSERT_EQ(expected.size(), 8);

    const QIcon icon = tansaku::ProgramIcon();
    ASSERT_EQ(icon.availableSizes(), expected);
    for (const QSize& size : expected) {
        const QString file = hicolor.filePath(QStringLiteral("%1x%2/apps/tansaku.png")
                                                  .arg(size.width())
                                                  .arg(size.height()));
        const QImage fromFile = QPixmap::fromImage(QImage(file)).toImage();
        const QImage builtIn = icon.pixmap(size).toImage();
        EXPECT_EQ(builtIn.size(), size);
        EXPECT_EQ(builtIn.format(), fromFile.format()) << size.width();
        EXPECT_TRUE(builtIn == fromFile) << "the " << size.width() << " pixel picture differs";
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
