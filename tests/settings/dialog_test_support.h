// SPDX-License-Identifier: MIT
#pragma once
// What the dialog and about-box tests share: one QApplication for the whole run, a
// settings file in a folder of the test's own, the main window's five boxes as a
// recording double, and a way to act while a dialog is shown modally.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "settings/dialogs.h"
#include "settings/settings_file.h"
#include "tests/support/qt_app_environment.h"

namespace dialogtest {

inline QApplication& guiApp() { return testsupport::ProcessApp<QApplication>(); }

// The main window's five mail boxes: every update the dialog made.
struct RecordingMainWindow final : tansaku::MailFieldsTarget {
    std::vector<tansaku::MailSettingsRecord> updates;
    void setMailFields(const tansaku::MailSettingsRecord& settings) override {
        updates.push_back(settings);
    }
};

// A folder of the test's own; IniFilePath and MailSettings as they were are put back
// at the end.
class SettingsFolder {
  public:
    SettingsFolder() : savedPath_(tansaku::IniFilePath), savedSettings_(tansaku::MailSettings) {}
    ~SettingsFolder() {
        tansaku::IniFilePath = savedPath_;
        tansaku::MailSettings = savedSettings_;
    }

    QString path(const QString& name) const { return folder_.filePath(name); }

    // Copies a fixture of tests/settings/fixtures into the folder; returns its path.
    QString copyFixture(const QString& fixture, const QString& name = "Tansaku.ini") const {
        const QString target = path(name);
        QFile::copy(QStringLiteral(TEST_SOURCE_DIR "/fixtures/") + fixture, target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }

    QByteArray bytes(const QString& name = "Tansaku.ini") const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

  private:
    QTemporaryDir folder_;
    std::filesystem::path savedPath_;
    tansaku::MailSettingsRecord savedSettings_;
};

// Calls `show` (which returns when the modal dialog has closed) and runs `whileShown`
// once the dialog's loop runs. A dialog still open 10 s later is closed by `rescue`,
// and every other modal window with it, so that a test fails instead of hanging;
// returns whether that was needed.
[[nodiscard]] inline bool whileModal(const std::function<void()>& show,
                                     const std::function<void()>& whileShown,
                                     const std::function<void()>& rescue) {
    QTimer::singleShot(0, whileShown);
    bool rescued = false;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {  // again every 10 s while it runs
        rescued = true;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isModal() && window->isVisible()) window->close();
        }
        rescue();
    });
    guard.start(10000);
    show();
    guard.stop();
    return rescued;
}

// The modal dialog on top now, of type T.
template <typename T>
T* activeModal() {
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

}  // namespace dialogtest
