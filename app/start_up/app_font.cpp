// SPDX-License-Identifier: MIT
#include "app/start_up/app_font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace tansaku {

// Picks fonts that can write Japanese and loads Qt's own Japanese texts. Both font functions walk
// a list of preferred families and take the first that Qt reports as installed for Japanese;
// without a match the desktop's choice stays. The font database needs a running QApplication, so
// these calls come after it is constructed.
void UseJapaneseFont(QApplication& application) {
    const QFont current = application.font();
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    const QString family = QFontInfo(current).family();
    if (japanese.contains(family)) return;
    static const char* const preferred[] = {"Noto Sans CJK JP", "IPAPGothic",   "IPAexGothic",
                                            "VL PGothic",       "TakaoPGothic", "IPAGothic",
                                            "Noto Sans JP"};
    for (const char* name : preferred) {
        const QString candidate = QString::fromLatin1(name);
        if (japanese.contains(candidate)) {
            QFont font = current;
            // The desktop family stays second, for characters the Japanese font lacks. Working on
            // a copy of the current font keeps its size and weight.
            font.setFamilies({candidate, family});
            application.setFont(font);
            return;
        }
    }
}

QFont JapaneseFixedFont() {
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    static const char* const preferred[] = {"Noto Sans Mono CJK JP", "IPAGothic", "VL Gothic",
                                            "TakaoGothic"};
    for (const char* name : preferred) {
        const QString candidate = QString::fromLatin1(name);
        if (japanese.contains(candidate)) {
            // Unlike the window font, this one is not tested for Japanese first: an installed
            // preferred family goes ahead of the system's fixed font.
            fixed.setFamilies({candidate, fixed.family()});
            break;
        }
    }
    return fixed;
}

void UseJapaneseQtTexts(QApplication& application) {
    auto* translator = new QTranslator(&application);
    if (translator->load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Installing does not pass ownership. The application, as parent, deletes the translator,
        // which has to live as long as its texts are in use.
        QApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

}  // namespace tansaku
