// The RS-232, Access Out and Passwords pages. The controller's passwords stay in the clear because
// the controller needs them so; they are masked on the screen and never logged.

#include "setup/TabPortsAndPasswords.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "memory_image/TKConstants.h"
#include "setup/NodePageControls.h"
#include "setup/SingleTKSettingForm.h"
#include "views/IntEdit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Builds three settings pages whose constructors work in the same order: make the controls, read
// the node image into the public members, show those members, then disable editing for an operator
// who fails AfxCanOperatorDo(4). Save goes the other way, from controls to members, and writes
// nothing to the image. Between the two the members hold what was loaded, not what is being typed,
// so Save has to run before they are read. Without a document the image is skipped and the
// members' initial values are shown.
constexpr int kModemStringLength = 24;
constexpr int kMaxFacility = 65535;

// A page's rows of label and control, kept to the top left.
QFormLayout* PageForm(QWidget* page) {
    // Giving the page to the constructor installs the layout there, and Qt accepts one top-level
    // layout per widget, so this runs once for a page. The stretch below the form takes the spare
    // height and keeps the rows at the top.
    auto* outer = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    // Fields do not widen with the page, so a control that needs more room has to set its own
    // minimum width, as the modem strings do with 220.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    outer->addLayout(form);
    outer->addStretch(1);
    return form;
}

} // namespace

// --- RS-232 ---

CTabRS232::CTabRS232(CCVDoc* doc, QWidget* parent) : QWidget(parent), m_pDoc(doc) {
    setObjectName(QStringLiteral("CTabRS232"));
    // The position in this list is the device number of the record, so the order is fixed: Modem
    // stands third, at index 2, and must agree with DEVICE_MODEM.
    m_comboDevice = MakeCombo(this, QStringLiteral("m_nDevice"),
                              {QStringLiteral("Off"), QStringLiteral("Printer"), QStringLiteral("Modem"),
                               QStringLiteral("Terminal"), QStringLiteral("PC")});
    const char* const names[3] = {"m_strInitString1", "m_strInitString2", "m_strTerminationString"};
    const char* const labels[3] = {"Init string 1:", "Init string 2:", "Termination String:"};
    QFormLayout* form = PageForm(this);
    form->addRow(QStringLiteral("Device:"), m_comboDevice);
    for (int i = 0; i < 3; ++i) {
        m_editString[size_t(i)] = MakeTextEdit(this, QString::fromLatin1(names[i]), kModemStringLength);
        m_editString[size_t(i)]->setMinimumWidth(220);
        form->addRow(QString::fromLatin1(labels[i]), m_editString[size_t(i)]);
    }

    if (m_pDoc) {
        CTKNodeSettingsMemory& image = m_pDoc->m_nodeSettings;
        uint8_t record[TK_RS232_SIZE] = {};
        // The true in these image calls means read: the image fills the variable. The device
        // number is then byte 1 of the record.
        image.GetSetRS232Settings(record, true);
        m_nDevice = record[1];
        for (int i = 0; i < 3; ++i)
            image.GetSetModemString(&m_astrModemString[size_t(i)], i, true);
    }
    // Without a document m_nDevice is still -1, which leaves the box without a selection and the
    // modem strings disabled.
    m_comboDevice->setCurrentIndex(m_nDevice);
    for (int i = 0; i < 3; ++i)
        m_editString[size_t(i)]->setText(m_astrModemString[size_t(i)]);
    m_comboDevice->setEnabled(AfxCanOperatorDo(4));
    // The change signal is connected after this, so setting the index above did not run the
    // handler; the direct call gives the strings their first enabled state.
    OnDeviceChanged();
    connect(m_comboDevice, &QComboBox::currentIndexChanged, this, &CTabRS232::OnDeviceChanged);
}

// Disabling a field keeps its text, so going from Modem to Printer and back loses nothing that was
// typed.
void CTabRS232::OnDeviceChanged() {
    // The strings only mean something to a modem.
    const bool modem = m_comboDevice->currentIndex() == DEVICE_MODEM && AfxCanOperatorDo(4);
    for (QLineEdit* edit : m_editString)
        edit->setEnabled(modem);
}

// The strings are copied from disabled fields too: with Terminal chosen, the loaded strings are
// handed back rather than blanked.
void CTabRS232::Save() {
    m_nDevice = m_comboDevice->currentIndex();
    for (int i = 0; i < 3; ++i)
        m_astrModemString[size_t(i)] = m_editString[size_t(i)]->text();
}

// --- Access Out ---

CTabAccessOut::CTabAccessOut(CCVDoc* doc, CSingleTKSettingForm* form, QWidget* parent)
    : QWidget(parent), m_pDoc(doc) {
    setObjectName(QStringLiteral("CTabAccessOut"));
    if (form)
        form->EnableApply(true);

    auto* offset = new QGroupBox(QStringLiteral("Button offset"), this);
    // Both buttons have the group box as parent, and Qt makes sibling radio buttons exclusive, so
    // checking one clears the other without a button group.
    m_radioEnabled = new QRadioButton(QStringLiteral("Enabled"), offset);
    m_radioEnabled->setObjectName(QStringLiteral("m_bButtonOffset"));
    m_radioDisabled = new QRadioButton(QStringLiteral("Disabled"), offset);
    m_radioDisabled->setObjectName(QStringLiteral("m_bButtonOffsetDisabled"));
    offset->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* radios = new QHBoxLayout(offset);
    radios->addWidget(m_radioEnabled);
    radios->addWidget(m_radioDisabled);
    radios->addStretch(1);
    m_comboMode = MakeCombo(this, QStringLiteral("m_nMode"),
                            {QStringLiteral("Validation"), QStringLiteral("Pass Through Transmitter ID"),
                             QStringLiteral("Pass Through Sequence ID")});
    m_editFacility = MakeRangeEdit(this, QStringLiteral("m_nFacilityCode"), kMaxFacility);
    m_editFacility->setMaximumWidth(80);
    m_comboFormat = MakeCombo(this, QStringLiteral("m_nFormat"),
                              {QStringLiteral("Access Out Disabled"), QStringLiteral("Wiegand26"),
                               QStringLiteral("Wiegand30"), QStringLiteral("Wiegand31")});
    QFormLayout* rows = PageForm(this);
    rows->addRow(QStringLiteral("Format:"), m_comboFormat);
    rows->addRow(QStringLiteral("Mode:"), m_comboMode);
    rows->addRow(QStringLiteral("Facility Code:"), m_editFacility);
    rows->addRow(offset);

    if (m_pDoc) {
        CTKNodeSettingsMemory& image = m_pDoc->m_nodeSettings;
        image.GetSetAccessOutFormat(&m_nFormat, true);
        image.GetSetAccessOutMode(&m_nMode, true);
        image.GetSetAccessOutFacilityCode(&m_nFacilityCode, true);
        image.GetSetAccessOutButtonOffset(&m_bButtonOffset, true);
    }
    // Format and mode are list positions as stored; without a document both are -1 and their boxes
    // show no selection.
    m_comboFormat->setCurrentIndex(m_nFormat);
    m_comboMode->setCurrentIndex(m_nMode);
    m_editFacility->SetValue(m_nFacilityCode);
    (m_bButtonOffset == 1 ? m_radioEnabled : m_radioDisabled)->setChecked(true);

    const bool canEdit = AfxCanOperatorDo(4);
    for (QWidget* control : std::initializer_list<QWidget*>{m_radioEnabled, m_radioDisabled, m_comboMode,
                                                            m_editFacility, m_comboFormat})
        control->setEnabled(canEdit);
}

void CTabAccessOut::Save() {
    // The offset comes back as 1 or 0. The constructor checks Enabled for exactly 1, so a loaded
    // value of 2 shows as Disabled and becomes 0 here.
    m_bButtonOffset = m_radioEnabled->isChecked() ? 1 : 0;
    m_nMode = m_comboMode->currentIndex();
    m_nFormat = m_comboFormat->currentIndex();
    int facility = 0;
    // When GetValue reports no usable number, the facility code keeps the value loaded or last
    // saved instead of turning into 0.
    if (m_editFacility->GetValue(&facility))
        m_nFacilityCode = facility;
}

// --- Passwords ---

CTabPasswords::CTabPasswords(CCVDoc* doc, QWidget* parent) : QWidget(parent), m_pDoc(doc) {
    setObjectName(QStringLiteral("CTabPasswords"));
    // No length limit in the fields: the image refuses a longer password with its own message.
    m_editRemoteAccess = new QLineEdit(this);
    m_editRemoteAccess->setObjectName(QStringLiteral("m_strRemoteAccess"));
    m_editProgramming = new QLineEdit(this);
    m_editProgramming->setObjectName(QStringLiteral("m_strProgramming"));
    QFormLayout* rows = PageForm(this);
    rows->addRow(QStringLiteral("Remote Access:"), m_editRemoteAccess);
    rows->addRow(QStringLiteral("Programming:"), m_editProgramming);
    for (QLineEdit* edit : {m_editRemoteAccess, m_editProgramming}) {
        // Password echo changes what is drawn, not what text() returns, so Save still gets the
        // real characters.
        edit->setEchoMode(QLineEdit::Password);
        edit->setMinimumWidth(120);
    }

    if (m_pDoc) {
        m_pDoc->m_nodeSettings.GetSetRemoteAccessPassword(&m_strRemoteAccess, true);
        m_pDoc->m_nodeSettings.GetSetProgrammingPassword(&m_strProgramming, true);
    }
    m_editRemoteAccess->setText(m_strRemoteAccess);
    m_editProgramming->setText(m_strProgramming);
    const bool canEdit = AfxCanOperatorDo(4);
    m_editRemoteAccess->setEnabled(canEdit);
    m_editProgramming->setEnabled(canEdit);
}

// Copies the text at any length, untrimmed; the length is judged when the members go into the
// image.
void CTabPasswords::Save() {
    m_strRemoteAccess = m_editRemoteAccess->text();
    m_strProgramming = m_editProgramming->text();
}
