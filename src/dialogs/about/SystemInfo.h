#pragma once

#include <QDialog>

class QLabel;

namespace zk {

// The about box (F1): the viewer's maker, name, version and copyright, compiled in by the
// build. Control 1254 holds the text; "확인" closes it.
class CSystemInfo : public QDialog {
    Q_OBJECT
public:
    explicit CSystemInfo(QWidget* parent = nullptr);

    // "%s %s\r\n\r\n버전 %s\r\n\r\n%s" of company, product, version and copyright; the caption
    // is the description and " 정보".
    static QString Text();
    static QString Caption();
};

}  // namespace zk
