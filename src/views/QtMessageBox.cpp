// Message boxes on the screen: the box type's buttons, icon and default button, and the answer the
// rest of the program expects. Tests and scheduled runs put other services in its place.

#include "views/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

namespace {

// The type's icon and default-button bits are masked off before the choice. A type not listed,
// like plain MB_OK, gets a single OK button.
std::vector<std::pair<QMessageBox::StandardButton, int>> ButtonsOf(unsigned int type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {
            {QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(unsigned int type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

std::unique_ptr<QMessageBox> CQtMessageBoxService::MakeBox(const QString& text, const QString& caption,
                                                           unsigned int type) {
    // The box starts with no standard buttons, so that each one is added below with its answer
    // attached.
    auto box = std::make_unique<QMessageBox>(IconOf(type), caption, text, QMessageBox::NoButton,
                                             QApplication::activeWindow());
    box->setObjectName(QStringLiteral("messageBox"));
    const auto buttons = ButtonsOf(type);
    // The "answer" property carries the Windows id on the button itself; Answer() reads it back,
    // so no table is needed after the box is built.
    for (const auto& [button, id] : buttons)
        box->addButton(button)->setProperty("answer", id);
    // The default button is the one DefaultAnswer names, as an unattended run would answer.
    const int defaultAnswer = DefaultAnswer(type);
    for (const auto& [button, id] : buttons)
        if (id == defaultAnswer)
            box->setDefaultButton(button);
    // The escape button stands for closing the box without a choice. Cancel takes that part where
    // it exists, and a lone OK does otherwise.
    if (box->button(QMessageBox::Cancel))
        box->setEscapeButton(QMessageBox::Cancel);
    else if (buttons.size() == 1)
        box->setEscapeButton(QMessageBox::Ok);
    return box;
}

// Without a clicked button the escape button's answer counts. Where MakeBox set none, as for
// MB_YESNO, the answer is IDCANCEL.
int CQtMessageBoxService::Answer(const QMessageBox& box, const QAbstractButton* clicked) {
    if (!clicked)
        clicked = box.escapeButton();
    return clicked ? clicked->property("answer").toInt() : IDCANCEL;
}

int CQtMessageBoxService::Show(const QString& text, const QString& caption, unsigned int type) {
    std::unique_ptr<QMessageBox> box = MakeBox(text, caption, type);
    box->exec();
    // The clicked button belongs to the box, so the answer is read while the box still exists.
    return Answer(*box, box->clickedButton());
}
