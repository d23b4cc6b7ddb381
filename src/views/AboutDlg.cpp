// Help > About: the program's icon beside its name and version.

#include "views/AboutDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

// Builds the whole dialog in its constructor: an icon and the version text in a row above an OK
// button that closes it as accepted. Widgets and layouts end up owned by the dialog, so nothing
// here needs deleting.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgAbout"));
    setWindowTitle(QStringLiteral("About Corvane"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    // Without a window icon the style's computer icon stands in, so the label does not stay blank.
    const QIcon programIcon = QApplication::windowIcon().isNull()
                                  ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                  : QApplication::windowIcon();
    icon->setPixmap(programIcon.pixmap(32, 32));
    auto* text = new QLabel(QStringLiteral("Corvane Version 1.54"), this);
    text->setObjectName(QStringLiteral("textVersion"));
    row->addWidget(icon);
    row->addWidget(text, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
