// SPDX-License-Identifier: MIT
// The floor of a window's start: an empty QMainWindow of the same Qt, ended as soon as
// its first paint is done, as tansaku is under TANSAKU_QUIT_AFTER_PAINT.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

namespace {

class QuitAfterPaint final : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QuitAfterPaint quit;
    application.installEventFilter(&quit);
    QMainWindow window;
    window.resize(640, 480);
    window.show();
    return application.exec();
}
