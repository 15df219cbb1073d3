#pragma once

#include <QLocale>
#include <QString>

namespace zk {

// The translation of the viewer's fixed texts for the configuration's language number (the
// configuration's table: english, korean, japanese, chinese simplified, chinese traditional,
// russian): "en", "ko", "ja", "zh_CN", "zh_TW" or "ru". When the configuration names no
// language it knows (named false), the system's locale picks among them, else English.
QString TranslationLocale(int configLanguage, bool named, const QLocale& system = QLocale::system());

// Installs the viewer's translation for locale (the Korean source texts need none) and Qt's own
// (the standard buttons), in place of any installed before. Returns false when the viewer's
// translation file is missing.
bool InstallTranslations(const QString& locale);

// Every locale the viewer has a translation file for.
QStringList TranslatedLocales();

}  // namespace zk
