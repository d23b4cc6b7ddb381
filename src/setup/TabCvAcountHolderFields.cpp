// The cardholder field labels page: four edits, open to right 4 only; the setup sheet takes the
// labels back on OK.

#include "setup/TabCvAcountHolderFields.h"

#include "application/ProgramHelpers.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

// Four line edits stand in for the strings in m_astrLabels, and text moves between the two only on
// request. The owner fills m_astrLabels and calls UpdateControls, then calls TakeControls before
// it reads the labels back. No edit signal is connected, so typed text stays in the widgets until
// then.
CTabCvAcountHolderFields::CTabCvAcountHolderFields(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CTabCvAcountHolderFields"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Labels"), this);
    auto* form = new QFormLayout(group);
    // The right is read once, while the page is built.
    const bool canEdit = AfxCanOperatorDo(4);
    for (int i = 0; i < 4; ++i) {
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QStringLiteral("id%1").arg(1109 + i));
        edit->setEnabled(canEdit);
        edit->setMinimumWidth(260);
        form->addRow(QString::asprintf("Field %d", i + 1), edit);
        m_edits[size_t(i)] = edit;
    }
    layout->addWidget(group);
    layout->addStretch();
}

void CTabCvAcountHolderFields::UpdateControls() {
    for (size_t i = 0; i < 4; ++i)
        m_edits[i]->setText(m_astrLabels[i]);
}

void CTabCvAcountHolderFields::TakeControls() {
    for (size_t i = 0; i < 4; ++i)
        m_astrLabels[i] = m_edits[i]->text();
}
