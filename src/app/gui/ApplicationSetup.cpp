#include "app/gui/ApplicationSetup.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kvam {

void setUpApplication()
{
    // The name only: a display name would be appended to every caption.
    QApplication::setApplicationName(QStringLiteral("kvam"));
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    auto *qtTranslator = new QTranslator(qApp);
    if (qtTranslator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtTranslator);
    // Without a Chinese font first, Qt's fallback draws Japanese glyph forms.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(14);
    QApplication::setFont(font);
}

} // namespace kvam
