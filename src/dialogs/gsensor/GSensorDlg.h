#pragma once

#include <QDialog>
#include <QEvent>
#include <QPoint>

#include <cstdint>

namespace zk {

class CQELButton;
class CQELTextData;

// The G-sensor pop-up: the three traces of the open recording over its first minute, on
// picture 130. Its close button asks the owner to hide it (the notify message); it is dragged
// by its body. The position line follows playback when the owner sets the position.
class CGSensorDlg : public QDialog {
    Q_OBJECT
public:
    explicit CGSensorDlg(QWidget* owner = nullptr);

    void SetTextData(const CQELTextData* data) { m_data = data; }

    void SetPosition(uint32_t positionMs);

signals:
    // Its own close button was clicked: the owner hides it (and unchecks its button).
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CQELTextData* m_data = nullptr;
    uint32_t m_position = 0;
    CQELButton* m_close = nullptr;
};

}  // namespace zk
