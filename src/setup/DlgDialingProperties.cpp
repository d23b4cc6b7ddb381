// The dialling rules dialog. Only dialling characters get past OK: what is typed here goes into
// the modem's dial command, where anything else would end it.

#include "setup/DlgDialingProperties.h"

#include "communication/Countries.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Makes a field of at most 32 characters. The limit is set after the text, so a longer stored
// value is cut to its first 32 characters.
QLineEdit* NewEdit(const QString& name, const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setMaxLength(32);
    return edit;
}
} // namespace

// Works on its own copy of the settings: the controls are filled from the argument, and m_settings
// changes only in accept(). After Cancel, Settings() therefore still gives the values passed in.
CDlgDialingProperties::CDlgDialingProperties(const CDialingSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("CDlgDialingProperties"));
    setWindowTitle(QStringLiteral("Dialing Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;

    m_pCountry = new QComboBox(this);
    m_pCountry->setObjectName(QStringLiteral("comboCountry"));
    for (const CCountry& country : CountryList()) {
        // The country's id travels with the entry as its data, and accept() reads it back from
        // there, so the shown text is never parsed.
        m_pCountry->addItem(CountryEntryText(country), uint(country.dwCountryID));
        // The entry just added is the last one, hence count() - 1. When no entry has the stored
        // id, the selection stays on the first country, which Qt selects when it is added to the
        // empty list.
        if (country.dwCountryID == settings.m_dwCountryID)
            m_pCountry->setCurrentIndex(m_pCountry->count() - 1);
    }
    form->addRow(QStringLiteral("Country:"), m_pCountry);
    m_pAreaCode = NewEdit(QStringLiteral("editAreaCode"), settings.m_strAreaCode, this);
    form->addRow(QStringLiteral("Area code:"), m_pAreaCode);
    m_pOutsideLine = NewEdit(QStringLiteral("editOutsideLine"), settings.m_strOutsideLinePrefix, this);
    form->addRow(QStringLiteral("To access an outside line, dial:"), m_pOutsideLine);
    m_pLongDistance = NewEdit(QStringLiteral("editLongDistance"), settings.m_strLongDistancePrefix, this);
    form->addRow(QStringLiteral("For long distance calls, dial:"), m_pLongDistance);
    m_pCallWaiting = NewEdit(QStringLiteral("editCallWaiting"), settings.m_strCallWaitingCode, this);
    form->addRow(QStringLiteral("To disable call waiting, dial:"), m_pCallWaiting);

    auto* dialing = new QHBoxLayout;
    // Both radio buttons have the dialog as parent, which makes them exclusive: checking one
    // clears the other. That is why accept() needs to look at the tone button only.
    m_pTone = new QRadioButton(QStringLiteral("&Tone dialing"), this);
    m_pTone->setObjectName(QStringLiteral("radioTone"));
    m_pPulse = new QRadioButton(QStringLiteral("&Pulse dialing"), this);
    m_pPulse->setObjectName(QStringLiteral("radioPulse"));
    (settings.m_bToneDialing ? m_pTone : m_pPulse)->setChecked(true);
    dialing->addWidget(m_pTone);
    dialing->addWidget(m_pPulse);
    dialing->addStretch();
    form->addRow(QStringLiteral("Dial using:"), dialing);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("IDOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("IDCANCEL"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgDialingProperties::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgDialingProperties::reject);
    layout->addWidget(buttons);
}

// Tests all four fields before storing any of them, so a refused entry leaves m_settings wholly
// unchanged. The first field that fails, in the order of the form, gets the focus and the dialog
// stays open.
void CDlgDialingProperties::accept() {
    // What the modem dials may hold only dialling characters: anything else would end its command.
    for (QLineEdit* edit : {m_pAreaCode, m_pOutsideLine, m_pLongDistance, m_pCallWaiting}) {
        if (!IsDialableText(edit->text())) {
            AfxMessageBox(QStringLiteral("Only the digits 0-9, * # , W P T ! @ and blanks can be used."),
                          MB_ICONEXCLAMATION);
            edit->setFocus();
            return;
        }
    }
    // Gives 0 if the list holds no selection, since an invalid value converts to 0.
    m_settings.m_dwCountryID = m_pCountry->currentData().toUInt();
    // Blanks at the ends are dropped only on storing, so " 9, " is kept as "9,". Blanks inside the
    // text remain.
    m_settings.m_strAreaCode = m_pAreaCode->text().trimmed();
    m_settings.m_strOutsideLinePrefix = m_pOutsideLine->text().trimmed();
    m_settings.m_strLongDistancePrefix = m_pLongDistance->text().trimmed();
    m_settings.m_strCallWaitingCode = m_pCallWaiting->text().trimmed();
    m_settings.m_bToneDialing = m_pTone->isChecked() ? 1 : 0;
    QDialog::accept();
}
