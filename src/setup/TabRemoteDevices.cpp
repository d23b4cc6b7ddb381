// The remote devices page: seven records of the node image, written on save; a box without a
// selection keeps the stored byte.

#include "setup/TabRemoteDevices.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "memory_image/TKConstants.h"
#include "setup/NodePageControls.h"
#include "views/ToolTipHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Builds one row of controls per remote device, fills it from that device's record, and on Save
// merges the controls back into the same bytes. Byte 0 of a record packs the direction, two bits
// without a control and four option bits; byte 1 is the kind and byte 2 the channel, while the
// name goes through its own image call. Save compares the three bytes with their earlier values
// and asks for a controller reset if one differs. Both directions rely on list positions being
// equal to the stored numbers.
constexpr int kNameLength = 24;
constexpr int kToolTipDelayMs = 150;
// Bits 2 and 3 of the flags have no control on the page, so Save carries them over unchanged.
constexpr uint8_t kKeptBits = 0x0C;
constexpr uint8_t kDirectionBits = 0x03;
// Options A to D take bits 4 to 7, in that order.
constexpr int kFirstOptionBit = 4;

// Devices are numbered from 1 here, so DV1 lies one whole record after the table's start and the
// place for number 0 is passed over.
int RecordOffset(int device) {
    return TK_OFS_REMOTE_DEVICES + TK_REMOTE_DEVICE_SIZE * device;
}

} // namespace

CTabRemoteDevices::CTabRemoteDevices(CCVDoc* doc, QWidget* parent) : QWidget(parent), m_pDoc(doc) {
    setObjectName(QStringLiteral("CTabRemoteDevices"));
    m_pToolTips = new CToolTipHelper(this);
    m_pToolTips->SetDelayTime(kToolTipDelayMs);

    // The position is the kind byte as stored, so entries cannot be sorted or moved: Wiegand31 is
    // 6 and Wiegand30 is 7.
    const QStringList devices{QStringLiteral("None"),      QStringLiteral("Keypad"),
                              QStringLiteral("Wiegand26"), QStringLiteral("Radio"),
                              QStringLiteral("Relay"),     QStringLiteral("Phone"),
                              QStringLiteral("Wiegand31"), QStringLiteral("Wiegand30")};
    // DV7 has its own names for the same numbers: 2 reads "Card Reader" here. The list ends at 6,
    // so a stored 7 shows no selection.
    const QStringList lastDevice{QStringLiteral("None"),         QStringLiteral("Keypad"),
                                 QStringLiteral("Card Reader"),  QStringLiteral("Radio"),
                                 QStringLiteral("Relay"),        QStringLiteral("Phone"),
                                 QStringLiteral("Secura key 31")};
    QStringList channels;
    for (int c = 0; c < 4; ++c) {
        QString label;
        if (m_pDoc)
            m_pDoc->GetRelayName(label, c + 1, true);
        channels << label;
    }
    // Follows the four relay names, which makes "Buttons" channel 4.
    channels << QStringLiteral("Buttons");
    const QStringList directions{QStringLiteral("None"), QStringLiteral("In"), QStringLiteral("Out"),
                                 QStringLiteral("Neutral")};

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Device"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Control Channel"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Direction"), this), 0, 3);
    auto* optionTitle = new QLabel(QStringLiteral("Enable Option\nA   B   C    D"), this);
    optionTitle->setAlignment(Qt::AlignCenter);
    grid->addWidget(optionTitle, 0, 4, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Name"), this), 0, 8);

    const bool canEdit = AfxCanOperatorDo(4);
    for (int d = 1; d <= DEVICES; ++d) {
        // Rows are held from index 0 while devices count from 1. The grid uses d itself, because
        // its row 0 holds the titles.
        Row& row = m_rows[size_t(d - 1)];
        const QString n = QString::number(d);
        grid->addWidget(new QLabel(QStringLiteral("DV%1:").arg(d), this), d, 0);
        row.device = MakeCombo(this, QStringLiteral("m_cbDevice") + n, d == DEVICES ? lastDevice : devices);
        row.channel = MakeCombo(this, QStringLiteral("m_cbChannel") + n, channels);
        row.direction = MakeCombo(this, QStringLiteral("m_cbDirection") + n, directions);
        row.name = MakeTextEdit(this, QStringLiteral("m_edName") + n, kNameLength);
        row.name->setMinimumWidth(180);
        grid->addWidget(row.device, d, 1);
        grid->addWidget(row.channel, d, 2);
        grid->addWidget(row.direction, d, 3);
        for (int o = 0; o < 4; ++o) {
            auto* box = new QCheckBox(this);
            box->setObjectName(QStringLiteral("m_chkOption%1%2").arg(d).arg(QChar(u'A' + o)));
            row.options[size_t(o)] = box;
            // The four options fill columns 4 to 7, under the title that spans the same four
            // columns.
            grid->addWidget(box, d, 4 + o, Qt::AlignCenter);
        }
        grid->addWidget(row.name, d, 8);

        m_pToolTips->AddTool(row.device, QString::asprintf("Type for device %i", d));
        m_pToolTips->AddTool(row.channel, QString::asprintf("Channel control for device %i", d));
        m_pToolTips->AddTool(row.direction, QString::asprintf("Direction for device %i", d));
        for (int o = 0; o < 4; ++o)
            m_pToolTips->AddTool(row.options[size_t(o)],
                                 QString::asprintf("Option %c for device %i", 'A' + o, d));
        m_pToolTips->AddTool(row.name, QString::asprintf("Name for device %i", d));

        if (m_pDoc) {
            CTKNodeSettingsMemory& image = m_pDoc->m_nodeSettings;
            const int offset = RecordOffset(d);
            const uint8_t flags = image.GetByte(offset);
            // A stored value beyond a list shows no selection.
            const auto select = [](QComboBox* box, int index) {
                box->setCurrentIndex(index < box->count() ? index : -1);
            };
            select(row.device, image.GetByte(offset + 1));
            select(row.channel, image.GetByte(offset + 2));
            // Two bits give 0 to 3, which matches the four directions, so a loaded record always
            // selects one.
            select(row.direction, flags & kDirectionBits);
            // Option bits are inverted: a clear bit ticks the box. Flags of 0xE1 have bit 4 clear
            // and bits 5 to 7 set, so A is ticked, B to D are not, and the direction is 1, "In".
            for (int o = 0; o < 4; ++o)
                row.options[size_t(o)]->setChecked((flags & (1 << (kFirstOptionBit + o))) == 0);
            QString name;
            image.GetSetRemoteDeviceName(&name, d, true);
            row.name->setText(name);
        }
        // DV7's kind is shown, never changed.
        row.device->setEnabled(canEdit && d != DEVICES);
        row.channel->setEnabled(canEdit);
        row.direction->setEnabled(canEdit);
        for (QCheckBox* box : row.options)
            box->setEnabled(canEdit);
        row.name->setEnabled(canEdit);
    }
    grid->setColumnStretch(9, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    m_pToolTips->Activate(true);
}

// Does nothing without a document or the operator's right, so the image and the reset request stay
// untouched.
void CTabRemoteDevices::Save() {
    if (!m_pDoc || !AfxCanOperatorDo(4))
        return;
    CTKNodeSettingsMemory& image = m_pDoc->m_nodeSettings;
    bool changed = false;
    for (int d = 1; d <= DEVICES; ++d) {
        const Row& row = m_rows[size_t(d - 1)];
        const int offset = RecordOffset(d);
        // Taken before anything is written, since these bytes serve both as fallback for boxes
        // without a selection and as the measure of what changed.
        const uint8_t before[3] = {image.GetByte(offset), image.GetByte(offset + 1),
                                   image.GetByte(offset + 2)};
        // A box without a selection keeps the stored byte: nobody changed it.
        uint8_t kind = before[1];
        uint8_t channel = before[2];
        // Starts with the direction and option bits clear, because the steps below can only add
        // bits with OR; an old direction left in would mix with the new one.
        uint8_t flags = before[0] & kKeptBits;
        // The test is for 0 or more, as index 0 is the real choice "None". DV7's disabled box
        // gives back its loaded position, or -1 and thus the stored byte, so its kind survives.
        if (row.device->currentIndex() >= 0)
            kind = uint8_t(row.device->currentIndex());
        if (row.channel->currentIndex() >= 0)
            channel = uint8_t(row.channel->currentIndex());
        flags |= row.direction->currentIndex() >= 0 ? uint8_t(row.direction->currentIndex())
                                                    : uint8_t(before[0] & kDirectionBits);
        // An unticked box sets its bit, the reverse of the loading step. With kept bits 0x0C,
        // direction "Out" (2) and only A ticked, the flags become 0x0C + 0x02 + 0xE0 = 0xEE.
        for (int o = 0; o < 4; ++o) {
            if (!row.options[size_t(o)]->isChecked())
                flags |= uint8_t(1 << (kFirstOptionBit + o));
        }
        image.SetByte(offset, flags);
        image.SetByte(offset + 1, kind);
        image.SetByte(offset + 2, channel);
        QString name = row.name->text();
        image.GetSetRemoteDeviceName(&name, d, false);
        // Once true it stays true for the remaining devices. The name is left out of the
        // comparison, so renaming a device alone asks for no reset.
        changed = changed || flags != before[0] || kind != before[1] || channel != before[2];
    }
    // Asked once after the loop, however many devices changed.
    if (changed)
        m_pDoc->SetResetAfterProgram();
}
