// Help > About: the dialog that shows the program's version.

#pragma once

#include <QDialog>

// Help > About.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
