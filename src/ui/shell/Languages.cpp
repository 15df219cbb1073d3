/*
 * Maps the configuration's language number, or the system locale, to a translation locale, and
 * swaps in Qt's and the viewer's translators for it. Both translators sit in a two-slot static
 * store, so each InstallTranslations call first removes what the previous call installed.
 */
#include "ui/shell/Languages.h"

#include "core/folders/AppFolders.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace zk {

namespace {

// The configuration's language numbers, in its table's order.
const char* const kLocales[] = {"en", "ko", "ja", "zh_CN", "zh_TW", "ru"};

// Slot 0 holds Qt's translator and slot 1 the viewer's. Each stays alive while it is installed,
// since QCoreApplication does not take ownership.
std::unique_ptr<QTranslator>& Installed(int which) {
    static std::unique_ptr<QTranslator> translators[2];
    return translators[which];
}

}  // namespace

// Korean is left out: the source texts are Korean and need no file.
QStringList TranslatedLocales() {
    return {QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("zh_CN"),
            QStringLiteral("zh_TW"), QStringLiteral("ru")};
}

QString TranslationLocale(int configLanguage, bool named, const QLocale& system) {
    // A number outside the table, or none named, falls to the system locale; for example, 3 with
    // named true gives zh_CN.
    if (named && configLanguage >= 0 && configLanguage < static_cast<int>(std::size(kLocales))) {
        return QString::fromLatin1(kLocales[configLanguage]);
    }
    switch (system.language()) {
    case QLocale::Korean:
        return QStringLiteral("ko");
    case QLocale::Japanese:
        return QStringLiteral("ja");
    case QLocale::Russian:
        return QStringLiteral("ru");
    case QLocale::Chinese:
        // Traditional script, Taiwan or Hong Kong give zh_TW; every other Chinese locale gives
        // zh_CN.
        return system.script() == QLocale::TraditionalChineseScript ||
                       system.territory() == QLocale::Taiwan ||
                       system.territory() == QLocale::HongKong
                   ? QStringLiteral("zh_TW")
                   : QStringLiteral("zh_CN");
    default:
        return QStringLiteral("en");
    }
}

bool InstallTranslations(const QString& locale) {
    for (int which = 0; which < 2; ++which) {
        if (Installed(which)) {
            QCoreApplication::removeTranslator(Installed(which).get());
            Installed(which).reset();
        }
    }
    auto qt = std::make_unique<QTranslator>();
    // A missing Qt translation does not fail the call; the standard buttons then keep Qt's
    // untranslated texts.
    if (qt->load(QStringLiteral("qtbase_") + locale,
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        Installed(0) = std::move(qt);
    }
    if (locale == QLatin1String("ko")) {
        return true;  // the source texts are Korean
    }
    auto own = std::make_unique<QTranslator>();
    // Only this file's absence makes the call return false, and Qt's translator may already be
    // installed by then.
    if (!own->load(DataFilePath(QStringLiteral("translations/zkviewer_") + locale + QStringLiteral(".qm")))) {
        return false;
    }
    QCoreApplication::installTranslator(own.get());
    Installed(1) = std::move(own);
    return true;
}

}  // namespace zk
