// The views' services: Qt message boxes with their buttons and answers, and modal runs that tests
// script.
#include "platform/MessageBox.h"
#include "support/ScriptedDialogs.h"
#include "views/DoModal.h"
#include "views/QtMessageBox.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

TEST(QtMessageBoxTest, ButtonsDefaultsAndAnswersFollowTheBoxType) {
    struct Case {
        unsigned int type;
        QList<int> answers; // the answer of each button, in order
        QMessageBox::Icon icon;
    } cases[] = {
        {MB_OK, {IDOK}, QMessageBox::NoIcon},
        {MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONINFORMATION, {IDOK, IDCANCEL}, QMessageBox::Information},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 | MB_ICONSTOP,
         {IDABORT, IDRETRY, IDIGNORE},
         QMessageBox::Critical},
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, {IDYES, IDNO, IDCANCEL}, QMessageBox::Warning},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, {IDYES, IDNO}, QMessageBox::Question},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, QMessageBox::NoIcon},
    };
    for (const Case& c : cases) {
        auto box = CQtMessageBoxService::MakeBox(QStringLiteral("Text"), QStringLiteral("Corvane"), c.type);
        EXPECT_EQ(box->icon(), c.icon) << c.type;
        QList<int> answers;
        for (QAbstractButton* button : box->buttons())
            answers << CQtMessageBoxService::Answer(*box, button);
        std::sort(answers.begin(), answers.end());
        QList<int> expected = c.answers;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(answers, expected) << c.type;
        EXPECT_EQ(CQtMessageBoxService::Answer(*box, box->defaultButton()), DefaultAnswer(c.type)) << c.type;
    }
    // Closed without a button: Cancel where there is one, OK for a box with only OK.
    auto okCancel = CQtMessageBoxService::MakeBox(QString(), QString(), MB_OKCANCEL);
    EXPECT_EQ(CQtMessageBoxService::Answer(*okCancel, nullptr), IDCANCEL);
    auto ok = CQtMessageBoxService::MakeBox(QString(), QString(), MB_OK);
    EXPECT_EQ(CQtMessageBoxService::Answer(*ok, nullptr), IDOK);
}

TEST(DoModalTest, TestsScriptTheOutcomeAndRealRunsStillWork) {
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("dlgLogin"));
    {
        ScriptedDialogs dialogs;
        dialogs.Answer(QDialog::Accepted);
        dialogs.Then([](QObject* d, const std::function<int()>&) {
            qobject_cast<QDialog*>(d)->reject();
            return qobject_cast<QDialog*>(d)->result();
        });
        EXPECT_EQ(DoModal(dialog), QDialog::Accepted);
        EXPECT_EQ(DoModal(dialog), QDialog::Rejected);
        EXPECT_EQ(dialogs.Names(), QStringList({QStringLiteral("dlgLogin"), QStringLiteral("dlgLogin")}));
        EXPECT_FALSE(dialog.isVisible());
    }
    // Without a script the dialog really runs; this one ends itself as a progress dialog does.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.done(7); });
    EXPECT_EQ(DoModal(dialog), 7);
}
