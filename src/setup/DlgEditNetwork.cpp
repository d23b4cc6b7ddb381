// The network settings dialog. Without right 4 every control stays grey; the port's serial device
// is a program setting shared by every network on that port, written only when changed.

#include "setup/DlgEditNetwork.h"

#include "application/DaylightSaving.h"
#include "application/ProgramHelpers.h"
#include "communication/Communication.h"
#include "communication/Countries.h"
#include "database/SetTKNetworks.h"
#include "platform/MessageBox.h"
#include "platform/SerialDevices.h"
#include "views/DoModal.h"
#include "views/FrameHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Area code at characters 2 to 4 of the shown text, the number at 7 to 14.
const QString kPhoneMask = QStringLiteral("(000) 000-0000;_");
// Asked for twice: OnInitDialog() remembers the answer for the enabling rules, and accept() asks
// again just before it changes the port's device.
constexpr int kRightConfigure = 4;

// Gives a control its number as object name, such as "id2505", and hands back the same pointer
// with its own type, so that a control can be created, named and assigned in one expression.
template <class W>
W* Named(W* widget, int id) {
    widget->setObjectName(QStringLiteral("id%1").arg(id));
    return widget;
}

} // namespace

// Creates the controls but puts no row values in them. Those come from the members in
// OnInitDialog(), so the order is LoadRow(), DoModal(), then SaveRow() after OK; exec() alone
// would show unfilled controls.
CDlgEditNetwork::CDlgEditNetwork(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CDlgEditNetwork"));
    setWindowTitle(QStringLiteral("Edit the settings for this network"));
    auto* layout = new QVBoxLayout(this);

    m_chkActive = Named(new QCheckBox(QStringLiteral("&Enable Network"), this), 2505);
    layout->addWidget(m_chkActive);
    auto* names = new QFormLayout;
    m_editName = Named(new QLineEdit(this), 1114);
    m_editName->setMaxLength(24);
    names->addRow(QStringLiteral("Name for the network:"), m_editName);
    m_editPassword = Named(new QLineEdit(this), 1144);
    m_editPassword->setMaxLength(6);
    m_editPassword->setEchoMode(QLineEdit::Password);
    names->addRow(QStringLiteral("Password:"), m_editPassword);
    layout->addLayout(names);

    auto* time = new QGroupBox(QStringLiteral("How to program the time for this network"), this);
    auto* timeLayout = new QFormLayout(time);
    m_chkDaylightSavings = Named(new QCheckBox(QStringLiteral("Enable daylight savings"), time), 1322);
    timeLayout->addRow(m_chkDaylightSavings);
    m_spinHoursOffset = Named(new QSpinBox(time), 1613);
    m_spinHoursOffset->setRange(-12, 12);
    // Stepping up from 12 goes on at -12, and stepping down from -12 goes on at 12.
    m_spinHoursOffset->setWrapping(true);
    timeLayout->addRow(QStringLiteral("Hours offset from PC clock:"), m_spinHoursOffset);
    layout->addWidget(time);

    auto* connect = new QGroupBox(QStringLiteral("How to connect to network"), this);
    auto* connectLayout = new QFormLayout(connect);
    m_cbConnectUsing = Named(new QComboBox(connect), 1571);
    // The position in this list is the value kept in m_nConnectUsing and written to the row: 0 is
    // the modem, 1 to 4 are COM1 to COM4. Reordering the entries would change what stored rows
    // mean.
    m_cbConnectUsing->addItems({QStringLiteral("Modem"), QStringLiteral("COM1"), QStringLiteral("COM2"),
                                QStringLiteral("COM3"), QStringLiteral("COM4")});
    connectLayout->addRow(QStringLiteral("Connect using:"), m_cbConnectUsing);
    m_cbPortDevice = new QComboBox(connect);
    m_cbPortDevice->setObjectName(QStringLiteral("comboPortDevice"));
    m_cbPortDevice->setEditable(true);
    m_cbPortDevice->setInsertPolicy(QComboBox::NoInsert);
    // Room for a whole /dev/serial/by-id name.
    m_cbPortDevice->setMinimumContentsLength(64);
    m_cbPortDevice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connectLayout->addRow(QStringLiteral("Serial device:"), m_cbPortDevice);
    m_chkCountryAndAreaCode =
        Named(new QCheckBox(QStringLiteral("Use country code and area code"), connect), 2500);
    connectLayout->addRow(m_chkCountryAndAreaCode);
    m_cbCountry = Named(new QComboBox(connect), 1104);
    m_cbCountry->setMinimumContentsLength(24);
    connectLayout->addRow(QStringLiteral("Country code:"), m_cbCountry);
    layout->addWidget(connect);

    auto* phone = new QGroupBox(QStringLiteral("Phone number"), this);
    auto* phoneLayout = new QFormLayout(phone);
    m_editPhone = Named(new QLineEdit(phone), 1638);
    m_editPhone->setInputMask(kPhoneMask);
    phoneLayout->addRow(QStringLiteral("Phone number:"), m_editPhone);
    layout->addWidget(phone);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("buttonOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("buttonCancel"));
    // The qualified name is needed here: the local group box called connect hides the inherited
    // function.
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &CDlgEditNetwork::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &CDlgEditNetwork::reject);
    layout->addWidget(buttons);

    // clicked comes only from the operator, not from setChecked(), so OnInitDialog() has to apply
    // the rules itself. currentIndexChanged also fires when code changes the index, which is why
    // the signal is blocked there.
    QObject::connect(m_chkActive, &QCheckBox::clicked, this, &CDlgEditNetwork::OnEnableClicked);
    QObject::connect(m_cbConnectUsing, &QComboBox::currentIndexChanged, this,
                     &CDlgEditNetwork::OnConnectUsingChanged);
}

// Fills the members only; the controls follow when DoModal() runs. The hours offset goes through
// NetworkHoursOffset() before it is narrowed to the member's type.
void CDlgEditNetwork::LoadRow(const CSetTKNetworks& set) {
    m_strName = set.m_NodeName;
    m_strPassword = set.m_Password;
    m_strPhoneNumber = set.m_PhoneNo;
    m_strAreaCode = set.m_AreaCode;
    m_lCountryID = set.m_CountryID;
    m_nConnectUsing = set.m_ConnectUsing;
    m_bCountryAndAreaCode = set.m_CountryAndAreaCode;
    m_strCountryCode = set.m_strCountyCode;
    m_bActive = set.m_Active;
    m_bDaylightSavings = set.m_DaylightSavings;
    m_cHoursOffset = static_cast<signed char>(NetworkHoursOffset(set.m_HoursOffset));
}

// Writes the members back to the row fields and leaves saving the row to the caller. A connection
// of -1 (nothing selected) becomes 255 in the cast, which OnInitDialog() shows as no selection
// again. The port's device is not part of the row; accept() stores it.
void CDlgEditNetwork::SaveRow(CSetTKNetworks& set) const {
    set.m_NodeName = m_strName;
    set.m_Password = m_strPassword;
    set.m_PhoneNo = m_strPhoneNumber;
    set.m_AreaCode = m_strAreaCode;
    set.m_CountryID = m_lCountryID;
    set.m_ConnectUsing = quint8(m_nConnectUsing);
    set.m_CountryAndAreaCode = m_bCountryAndAreaCode;
    set.m_strCountyCode = m_strCountryCode;
    set.m_Active = m_bActive;
    set.m_DaylightSavings = m_bDaylightSavings;
    set.m_HoursOffset = m_cHoursOffset;
}

// The controls must be filled before the dialog is shown. The leading :: picks the free function;
// without it the name would resolve to this member.
int CDlgEditNetwork::DoModal() {
    OnInitDialog();
    return ::DoModal(*this);
}

// Area code "21" with number "51234" gives "21_" and "__51234", so "21___51234", which the mask
// shows as "(21_) __5-1234". Of a longer number the last 7 characters are kept, of a longer area
// code the first 3. The result is always 10 characters, so each one lands in its own mask
// position.
QString CDlgEditNetwork::PhoneFieldText(const QString& areaCode, const QString& number) {
    QString digits(7, u'_');
    const QString tail = number.right(7);
    digits.replace(7 - tail.size(), tail.size(), tail);
    return (areaCode.isEmpty() ? QStringLiteral("___") : areaCode.left(3).leftJustified(3, u'_')) + digits;
}

// Moves the members into the controls. The operator's right is fetched first because the enabling
// rules called further down read it.
void CDlgEditNetwork::OnInitDialog() {
    m_bMayConfigure = AfxCanOperatorDo(kRightConfigure);
    m_chkActive->setChecked(m_bActive);
    m_editName->setText(m_strName);
    m_editPassword->setText(m_strPassword);
    m_chkDaylightSavings->setChecked(m_bDaylightSavings);
    m_spinHoursOffset->setValue(m_cHoursOffset);
    {
        // Keeps OnConnectUsingChanged() from running while the device list is still unfilled; its
        // two steps are carried out below, once everything is in place.
        const QSignalBlocker quiet(m_cbConnectUsing);
        m_cbConnectUsing->setCurrentIndex(
            m_nConnectUsing >= 0 && m_nConnectUsing < m_cbConnectUsing->count() ? m_nConnectUsing : -1);
    }
    m_chkCountryAndAreaCode->setChecked(m_bCountryAndAreaCode);
    m_editPhone->setText(PhoneFieldText(m_strAreaCode, m_strPhoneNumber));
    FillCountryList();
    m_cbPortDevice->clear();
    // Filling the empty list selects its first device, so ShowPortDevice() has to come afterwards
    // to put the port's own device, or nothing, into the field.
    m_cbPortDevice->addItems(SerialDevicesPresent());
    ShowPortDevice();
    ApplyEnableRules();
    // An active network cannot be disabled while on line with it.
    if (m_bActive && RequireOnline(false))
        m_chkActive->setEnabled(false);
    ApplyConnectUsingRule();
}

// Sorts the countries by their shown text, ignoring case, and selects the one whose id is
// m_lCountryID.
void CDlgEditNetwork::FillCountryList() {
    m_cbCountry->clear();
    struct Entry {
        QString text;
        uint32_t id;
    };
    QList<Entry> entries;
    for (const CCountry& country : CountryList())
        entries.append({CountryEntryText(country), country.dwCountryID});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    for (const Entry& entry : entries) {
        m_cbCountry->addItem(entry.text, qint64(entry.id));
        if (qint64(entry.id) == qint64(m_lCountryID))
            m_cbCountry->setCurrentIndex(m_cbCountry->count() - 1);
    }
    // Adding the first entry selects it, so an id that is not in the list must be cleared
    // explicitly. With no selection, TakeControls() leaves the stored country id and code alone
    // instead of replacing them with the first country.
    if (m_cbCountry->findData(qint64(m_lCountryID)) < 0)
        m_cbCountry->setCurrentIndex(-1);
}

// Copies the controls into the members, greyed ones included: a phone number survives while the
// network is set to a COM port.
void CDlgEditNetwork::TakeControls() {
    m_bActive = m_chkActive->isChecked();
    m_strName = m_editName->text();
    m_strPassword = m_editPassword->text();
    m_bDaylightSavings = m_chkDaylightSavings->isChecked();
    m_cHoursOffset = static_cast<signed char>(m_spinHoursOffset->value());
    m_nConnectUsing = m_cbConnectUsing->currentIndex();
    m_bCountryAndAreaCode = m_chkCountryAndAreaCode->isChecked();
    if (m_cbCountry->currentIndex() >= 0) {
        m_lCountryID = qint32(m_cbCountry->currentData().toLongLong());
        const QString entry = m_cbCountry->currentText();
        // Takes the country code from the last pair of brackets, so brackets within a country's
        // name do no harm. For an entry reading "Italy (39)", open is 6 and close is 9, which
        // gives the 2 characters "39". Without such a pair the code becomes empty.
        const qsizetype open = entry.lastIndexOf(u'(');
        const qsizetype close = entry.indexOf(u')', open + 1);
        m_strCountryCode = open >= 0 && close > open ? entry.mid(open + 1, close - open - 1) : QString();
    }
    // text() drops the blanks and shifts the positions; the shown text keeps them.
    const QString shown = m_editPhone->displayText();
    // With "(212) 555-0123" shown, characters 1 to 3 give "212", and the 8 from position 6 give
    // "555-0123", stored as "5550123". An area code with a blank left in it is dropped whole,
    // while a short number keeps the digits it has; PhoneFieldText() aligns them to the right next
    // time.
    const QString area = shown.mid(1, 3);
    m_strAreaCode = area.contains(u'_') ? QString() : area;
    m_strPhoneNumber = shown.mid(6, 8).remove(u'_').remove(u'-');
}

// The COM port number, 1 to 4, equals the list index. 0 stands for both the modem and no
// selection, so callers can test it as "no port".
int CDlgEditNetwork::SelectedPort() const {
    const int index = m_cbConnectUsing->currentIndex();
    return index >= 1 && index <= 4 ? index : 0;
}

// Replaces the field with the device stored for the selected port. A device typed for one port is
// thus discarded on switching to another, and OK can only change the port selected last.
void CDlgEditNetwork::ShowPortDevice() {
    const int port = SelectedPort();
    m_cbPortDevice->setCurrentText(port ? ComPortDevice(port) : QString());
}

void CDlgEditNetwork::accept() {
    const int port = SelectedPort();
    const QString device = m_cbPortDevice->currentText().trimmed();
    // The device is required only while its field is enabled, so a disabled network, or an
    // operator without the right, can still leave with OK.
    if (port && m_cbPortDevice->isEnabled() && !device.startsWith(QLatin1Char('/'))) {
        AfxMessageBox(QStringLiteral("Please choose the serial device of the COM port."), MB_ICONEXCLAMATION);
        m_cbPortDevice->setFocus();
        return;
    }
    TakeControls();
    // Empty for a modem network, as no port is involved.
    m_strPortDevice = port ? device : QString();
    // The port's device is a program setting: written only when the operator changed it.
    if (port && AfxCanOperatorDo(kRightConfigure) && device != ComPortDevice(port))
        SetComPortDevice(port, device);
    QDialog::accept();
}

void CDlgEditNetwork::OnEnableClicked() {
    ApplyEnableRules();
}

// The new port has its own device, and the choice between modem and port decides which group of
// controls is usable, so both are refreshed.
void CDlgEditNetwork::OnConnectUsingChanged() {
    ShowPortDevice();
    ApplyConnectUsingRule();
}

// Everything but the enable box itself depends on that box: it stays usable for an operator with
// the right, or a disabled network could not be enabled again. The controls tied to the kind of
// connection are left to ApplyConnectUsingRule(), which must run here because they depend on the
// box too.
void CDlgEditNetwork::ApplyEnableRules() {
    const bool active = m_chkActive->isChecked();
    // The list type is spelled out because the controls are of different classes, and a bare
    // braced list would not settle on QWidget pointers.
    for (QWidget* control : std::initializer_list<QWidget*>{m_editName, m_editPassword, m_cbConnectUsing,
                                                            m_spinHoursOffset, m_chkDaylightSavings})
        control->setEnabled(m_bMayConfigure && active);
    if (!m_bMayConfigure)
        m_chkActive->setEnabled(false);
    ApplyConnectUsingRule();
}

// The phone controls and the serial device exclude each other: index 0 enables the first, 1 to 4
// the second, and no selection neither.
void CDlgEditNetwork::ApplyConnectUsingRule() {
    // Without the right nothing is enabled, whatever the connection.
    const bool modem = m_bMayConfigure && m_chkActive->isChecked() && m_cbConnectUsing->currentIndex() == 0;
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_cbCountry, m_editPhone, m_chkCountryAndAreaCode})
        control->setEnabled(modem);
    m_cbPortDevice->setEnabled(m_bMayConfigure && m_chkActive->isChecked() && SelectedPort() != 0);
}
