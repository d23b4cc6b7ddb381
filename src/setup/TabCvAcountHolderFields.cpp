#include "setup/TabCvAcountHolderFields.h"

#include "application/ProgramHelpers.h"

#include <QFormLayout>
#include <QLineEdit>

CTabCvAcountHolderFields::CTabCvAcountHolderFields(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CTabCvAcountHolderFields"));
    auto* layout = new QFormLayout(this);
    const bool canEdit = AfxCanOperatorDo(4);
    for (int i = 0; i < 4; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("editLabel%1").arg(i + 1));
        edit->setEnabled(canEdit);
        edit->setMinimumWidth(260);
        layout->addRow(QString::asprintf("Account holder field %d:", i + 1), edit);
        m_edits[size_t(i)] = edit;
    }
}

void CTabCvAcountHolderFields::UpdateControls() {
    for (size_t i = 0; i < 4; ++i)
        m_edits[i]->setText(m_astrLabels[i]);
}

void CTabCvAcountHolderFields::TakeControls() {
    for (size_t i = 0; i < 4; ++i)
        m_astrLabels[i] = m_edits[i]->text();
}
