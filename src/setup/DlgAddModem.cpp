// The add-a-modem dialog. Its check talks to the chosen device only, since any other serial device
// may carry a controller network's line.

#include "setup/DlgAddModem.h"

#include "communication/Modem.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Rates a modem may reach; the page lists no modem below 9600.
constexpr int kRates[] = {9600, 14400, 19200, 28800, 33600, 38400, 57600, 115200};
} // namespace

// Builds the controls and leaves the devices in taken out of the list. The list is stored as well,
// because the device field can be typed in: accept() has to test the final text against it again.
CDlgAddModem::CDlgAddModem(const QStringList& devices, const QStringList& taken, QWidget* parent)
    : QDialog(parent), m_taken(taken) {
    setObjectName(QStringLiteral("CDlgAddModem"));
    setWindowTitle(QStringLiteral("Add a Modem"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;

    m_pDevice = new QComboBox(this);
    m_pDevice->setObjectName(QStringLiteral("comboDevice"));
    m_pDevice->setEditable(true);
    // Typed text stays in the edit field only; without NoInsert, pressing Enter would add it to
    // the list as an entry.
    m_pDevice->setInsertPolicy(QComboBox::NoInsert);
    // Room for a whole /dev/serial/by-id name.
    m_pDevice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_pDevice->setMinimumContentsLength(64);
    for (const QString& device : devices) {
        if (!taken.contains(device))
            m_pDevice->addItem(device);
    }
    form->addRow(QStringLiteral("Device:"), m_pDevice);

    m_pRate = new QComboBox(this);
    m_pRate->setObjectName(QStringLiteral("comboRate"));
    for (int rate : kRates)
        m_pRate->addItem(QString::number(rate), rate);
    // Looked up by the number stored with each entry, so the preselection does not depend on the
    // order of kRates. Here 33600 is found at index 4.
    m_pRate->setCurrentIndex(m_pRate->findData(33600));
    form->addRow(QStringLiteral("Highest rate (bit/s):"), m_pRate);

    auto* check = new QHBoxLayout;
    m_pCheck = new QPushButton(QStringLiteral("&Check"), this);
    m_pCheck->setObjectName(QStringLiteral("buttonCheck"));
    check->addWidget(m_pCheck);
    m_pCheckResult = new QLabel(this);
    m_pCheckResult->setObjectName(QStringLiteral("labelCheck"));
    m_pCheckResult->setWordWrap(true);
    check->addWidget(m_pCheckResult, 1);
    form->addRow(QString(), check);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("IDOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("IDCANCEL"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgAddModem::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgAddModem::reject);
    layout->addWidget(buttons);
    connect(m_pCheck, &QPushButton::clicked, this, &CDlgAddModem::OnCheck);
    // A result belongs to the device it was obtained from, so it is wiped as soon as the device
    // text changes.
    connect(m_pDevice, &QComboBox::currentTextChanged, m_pCheckResult, &QLabel::clear);
}

// Call this after construction and before the dialog runs. The device being changed must not be in
// the taken list given to the constructor, or accept() would refuse it when it is left as it was.
void CDlgAddModem::SetModem(const QString& device, int rate) {
    setWindowTitle(QStringLiteral("Change a Modem"));
    m_pDevice->setCurrentText(device);
    // A configured rate outside kRates is appended so that it can still be shown and kept: 12000
    // would become index 8, after 115200.
    if (m_pRate->findData(rate) < 0)
        m_pRate->addItem(QString::number(rate), rate);
    m_pRate->setCurrentIndex(m_pRate->findData(rate));
}

void CDlgAddModem::OnCheck() {
    const QString device = m_pDevice->currentText().trimmed();
    if (device.isEmpty())
        return;
    // Only the device chosen is asked: another may carry a controller line.
    const QString problem = CheckModemAnswers(device);
    // An empty text from the check means success; otherwise the text is the problem to show.
    m_pCheckResult->setText(problem.isEmpty() ? QStringLiteral("The modem answered OK.") : problem);
}

// Stores the choice only once both tests have passed. A refusal returns before QDialog::accept(),
// so the dialog stays open with the cursor in the device field. An empty field fails the first
// test too.
void CDlgAddModem::accept() {
    const QString device = m_pDevice->currentText().trimmed();
    if (!device.startsWith(QLatin1Char('/'))) {
        AfxMessageBox(QStringLiteral("Please choose the modem's device."), MB_ICONEXCLAMATION);
        m_pDevice->setFocus();
        return;
    }
    if (m_taken.contains(device)) {
        AfxMessageBox(QStringLiteral("This device is already a modem."), MB_ICONEXCLAMATION);
        m_pDevice->setFocus();
        return;
    }
    m_strDevice = device;
    m_nRate = m_pRate->currentData().toInt();
    QDialog::accept();
}
