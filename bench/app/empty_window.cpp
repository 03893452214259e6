// SPDX-License-Identifier: MIT
// The floor of a window's start: an empty QMainWindow of the same Qt, ended as soon as
// its first paint is on the display, as tansaku is under TANSAKU_QUIT_AFTER_PAINT.
#include <QApplication>
#include <QMainWindow>

#include "base/window/first_paint_clock.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    tansaku::ui::QuitAfterFirstPaint quit;
    application.installEventFilter(&quit);
    QMainWindow window;
    window.resize(640, 480);
    window.show();
    return application.exec();
}
