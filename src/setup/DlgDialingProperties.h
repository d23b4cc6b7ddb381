// The dialling rules of the place corvane dials from, which the modem link applies to every
// network's phone number.

#pragma once

#include "communication/DialingSettings.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QRadioButton;

// The dialling rules of the place the program dials from: its country and area code, the prefixes
// for an outside line and for long distance, the code that turns call waiting off, tone or pulse.
// The modem link turns a network's number into what it dials with them.
class CDlgDialingProperties : public QDialog {
    Q_OBJECT
public:
    explicit CDlgDialingProperties(const CDialingSettings& settings, QWidget* parent = nullptr);

    void accept() override;
    // The rules as the dialog holds them; after OK, what was entered.
    const CDialingSettings& Settings() const { return m_settings; }

private:
    CDialingSettings m_settings;
    QComboBox* m_pCountry;
    QLineEdit* m_pAreaCode;
    QLineEdit* m_pOutsideLine;
    QLineEdit* m_pLongDistance;
    QLineEdit* m_pCallWaiting;
    QRadioButton* m_pTone;
    QRadioButton* m_pPulse;
};
