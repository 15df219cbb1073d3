/*
 * Routes every modal prompt through one static seam that either shows the real Qt dialog or, in
 * answering mode, records what would have been shown and returns a queued answer. NextAnswer is
 * the switch: each public function builds a Shown record, asks it for an answer, and falls through
 * to the real widget only when it returns none. The queue and the record are static and shared by
 * all callers; SetAnswering clears both.
 */
#include "ui/shell/QELDialogs.h"

#include <QDialog>
#include <QFileDialog>

namespace zk {

bool CQELDialogs::s_answering = false;
std::deque<CQELDialogs::Answer> CQELDialogs::s_answers;
std::vector<CQELDialogs::Shown> CQELDialogs::s_shown;

// Switching either way empties the queue and the record, so answers left over from one test do not
// reach the next.
void CQELDialogs::SetAnswering(bool answering) {
    s_answering = answering;
    s_answers.clear();
    s_shown.clear();
}

void CQELDialogs::QueueAnswer(const Answer& answer) {
    s_answers.push_back(answer);
}

// Hands the record to the caller and leaves it empty, so each call returns only what was shown
// since the previous one.
std::vector<CQELDialogs::Shown> CQELDialogs::TakeShown() {
    return std::exchange(s_shown, {});
}

// Outside answering mode nothing is recorded and the caller shows the real dialog. With an empty
// queue the default Answer applies: Ok, no path (a picker cancelled) and no action (a dialog
// rejected).
std::optional<CQELDialogs::Answer> CQELDialogs::NextAnswer(const Shown& shown) {
    if (!s_answering) {
        return std::nullopt;
    }
    s_shown.push_back(shown);
    if (s_answers.empty()) {
        return Answer{};
    }
    Answer answer = s_answers.front();
    s_answers.pop_front();
    return answer;
}

QPalette CQELDialogs::SkinPalette() {
    // The skin's greys and its light label text.
    const QColor window(43, 46, 52);
    const QColor base(30, 32, 36);
    const QColor button(58, 62, 70);
    const QColor text(230, 230, 230);
    const QColor dim(128, 128, 128);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, dim);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, button.lighter(140));
    palette.setColor(QPalette::Midlight, button.lighter(115));
    palette.setColor(QPalette::Mid, button.darker(130));
    palette.setColor(QPalette::Dark, base.darker(120));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(61, 123, 217));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(110, 170, 255));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text,
                                           QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, dim);
    }
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Button, window);
    return palette;
}

QMessageBox::StandardButton CQELDialogs::Message(QWidget* parent, const QString& title,
                                                 const QString& text, Icon icon,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) {
    if (const auto answer = NextAnswer({Shown::MessageBox, title, text, icon})) {
        return answer->button;
    }
    // Indexed by Icon, whose four values run in this same order from Information.
    static constexpr QMessageBox::Icon kIcons[] = {QMessageBox::Information, QMessageBox::Warning,
                                                   QMessageBox::Critical, QMessageBox::Question};
    QMessageBox box(kIcons[icon], title, text, buttons, parent);
    box.setPalette(SkinPalette());
    if (defaultButton != QMessageBox::NoButton) {
        box.setDefaultButton(defaultButton);
    }
    // exec returns the pressed standard button as an int.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

std::optional<QString> CQELDialogs::BrowseForFolder(QWidget* parent, const QString& title,
                                                    const QString& initialFolder) {
    // The initial folder is recorded as the text; the answer's path, set or not, is returned as
    // the user's choice.
    if (const auto answer = NextAnswer({Shown::Folder, title, initialFolder, Information})) {
        return answer->path;
    }
    const QString chosen = QFileDialog::getExistingDirectory(parent, title, initialFolder);
    // The picker reports cancel as an empty string, which becomes nullopt here.
    return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
}

int CQELDialogs::Exec(QDialog& dialog) {
    // The palette is applied in both modes, before the dialog is shown.
    dialog.setPalette(SkinPalette());
    if (const auto answer = NextAnswer({Shown::Dialog, dialog.windowTitle(), QString(), Information})) {
        // In answering mode the dialog is shown without its modal loop, so the action can work its
        // widgets; with no action the result is Rejected.
        dialog.show();
        const int result = answer->act ? answer->act(dialog) : QDialog::Rejected;
        dialog.hide();
        return result;
    }
    return dialog.exec();
}

std::optional<QString> CQELDialogs::SaveFileName(QWidget* parent, const QString& title,
                                                 const QString& suggested, const QString& filter) {
    if (const auto answer = NextAnswer({Shown::SaveFile, title, suggested, Information})) {
        return answer->path;
    }
    const QString chosen = QFileDialog::getSaveFileName(parent, title, suggested, filter);
    return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
}

std::optional<QString> CQELDialogs::OpenFileName(QWidget* parent, const QString& title,
                                                 const QString& folder, const QString& filter) {
    if (const auto answer = NextAnswer({Shown::OpenFile, title, folder, Information})) {
        return answer->path;
    }
    const QString chosen = QFileDialog::getOpenFileName(parent, title, folder, filter);
    return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
}

}  // namespace zk
