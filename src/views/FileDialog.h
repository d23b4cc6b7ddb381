// The one way the program asks the operator for a file or a folder.

#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The one way the program asks for a file or a folder. Tests queue the next answers (an empty text is
// Cancel) instead of showing a window, as they script message boxes.
class CFileDialog {
public:
    // An existing file; empty on Cancel. The filter is Qt's ("Name (*.ext);;All files (*)").
    static QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter);
    // An existing file-system folder; empty on Cancel.
    static QString GetExistingDirectory(QWidget* parent, const QString& title, const QString& folder);

    static void SetNextAnswer(const QString& path) { s_next << path; }
    static void ClearNextAnswers() { s_next.clear(); }
    static qsizetype PendingAnswers() { return s_next.size(); }

private:
    static QStringList s_next;
};
