#pragma once

#include <QStringList>

// "zkprobe settings CARD_ROOT [--reset] [--save]": the card's settings file and the viewer's
// two folders, loaded as the main window loads them, as one line of JSON.
int RunSettingsCommand(QStringList args);
