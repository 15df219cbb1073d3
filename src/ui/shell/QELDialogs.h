#pragma once

#include <QMessageBox>
#include <QPalette>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace zk {

// Every message box, question and folder or file picker of the viewer goes through here. A test
// switches the seam to answering mode: nothing modal is shown, the answers queued in advance
// are taken in order (the default answer when none is queued), and what would have been shown
// is recorded, so the test can check titles, texts and icons. Window thread only.
class CQELDialogs {
public:
    enum Icon { Information, Warning, Error, Question };

    // A message box; returns the button the user pressed (Ok for a plain notice).
    static QMessageBox::StandardButton Message(
        QWidget* parent, const QString& title, const QString& text, Icon icon,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // A folder picker; empty when the user cancelled.
    static std::optional<QString> BrowseForFolder(QWidget* parent, const QString& title,
                                                  const QString& initialFolder);
    // A modal dialog of the viewer's own (drive selection, settings, format): its result.
    static int Exec(QDialog& dialog);
    // A save dialog; empty when the user cancelled.
    static std::optional<QString> SaveFileName(QWidget* parent, const QString& title,
                                               const QString& suggested, const QString& filter);

    // An open dialog for one existing file; empty when the user cancelled.
    static std::optional<QString> OpenFileName(QWidget* parent, const QString& title,
                                               const QString& folder, const QString& filter);

    // The look of the viewer's message boxes and dialogs: dark like the skin, light text.
    // Message and Exec give it to what they show.
    static QPalette SkinPalette();

    // The test side.
    struct Shown {
        enum Kind { MessageBox, Folder, SaveFile, Dialog, OpenFile } kind;
        QString title;
        QString text;  // the message, or the initial folder or suggested name
        Icon icon = Information;
    };
    struct Answer {
        QMessageBox::StandardButton button = QMessageBox::Ok;
        std::optional<QString> path;  // for pickers; empty: cancel
        // For a dialog of the viewer's own: what the user does in it, shown, and the result
        // (no action: the dialog is cancelled).
        std::function<int(QDialog&)> act;
    };
    static void SetAnswering(bool answering);
    static void QueueAnswer(const Answer& answer);
    static std::vector<Shown> TakeShown();
    static size_t ShownCount() { return s_shown.size(); }

private:
    static std::optional<Answer> NextAnswer(const Shown& shown);
    static bool s_answering;
    static std::deque<Answer> s_answers;
    static std::vector<Shown> s_shown;
};

}  // namespace zk
