// The start-up reminder to back up the installation. Only OK ends it; it hands the "don't show
// again" box to the application.

#include "views/DlgStartup.h"

#include "application/CVApp.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// Lays out the reminder and carries the operator's choice from the check box to the program
// settings. Each toggle is kept in m_bDontShowAgain, and the settings see it only when the OK
// button calls accept.
CDlgStartup::CDlgStartup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgStartup"));
    setWindowTitle(QStringLiteral("Corvane Startup"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);
    auto* text = new QLabel(
        QStringLiteral(
            "As with any other form of important data, Veltor recommends that you back up your Corvane "
            "installation(s) on a regular basis!\n\n (See the Utilities section of the Corvane Help "
            "file for information on the backup and restore command.)"),
        this);
    text->setObjectName(QStringLiteral("textReminder"));
    text->setWordWrap(true);
    row->addWidget(picture);
    row->addWidget(text, 1);
    layout->addLayout(row);
    auto* check = new QCheckBox(QStringLiteral("Don't show this message again."), this);
    check->setObjectName(QStringLiteral("checkDontShowAgain"));
    // The signal comes only on a change, so the field's initial 0 has to match the box's unticked
    // start; setting the field from outside would not tick the box.
    connect(check, &QCheckBox::toggled, this, [this](bool on) { m_bDontShowAgain = on ? 1 : 0; });
    layout->addWidget(check);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("buttonOk"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgStartup::accept);
    layout->addWidget(buttons);
}

// The choice is stored before the dialog closes, so it is in place when the caller regains
// control. An unticked box stores 0 over whatever the setting held.
void CDlgStartup::accept() {
    theApp.m_acbProgramSetting.m_bDontShowAgain = m_bDontShowAgain;
    QDialog::accept();
}
