// The obstacle transmitters page: two 32-byte records of the node image, written on save; a
// transmitter with ID 0 is stored as not in use.

#include "setup/TabObstacleTransmitters.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "memory_image/TKConstants.h"
#include "platform/Codec1252.h"
#include "platform/MessageBox.h"
#include "setup/NodePageControls.h"
#include "setup/SingleTKSettingForm.h"
#include "views/IntEdit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

namespace {

// Lets the operator edit the two obstacle transmitters of a node. The constructor builds one row
// of controls for each and decodes the image's records into m_transmitters, which ShowMembers
// displays. UpdateData reads the controls back, and Save encodes both entries with MakeRecord and
// writes them to the image. Until then, edits and removals touch only the page.
constexpr int kNameLength = 24;
// This and the next two masks divide the first byte of a record: 0x93 means in use, with a name,
// facility 3.
constexpr uint8_t kInUse = 0x80;
constexpr uint8_t kNamed = 0x10;
constexpr uint8_t kFacilityBits = 0x0F;

// A dark-red cross on grey, 16 by 16.
QIcon RemoveIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(QColor(192, 192, 192));
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(128, 0, 0), 3));
    painter.drawLine(4, 4, 11, 11);
    painter.drawLine(11, 4, 4, 11);
    return QIcon(pixmap);
}

} // namespace

CTabObstacleTransmitters::CTabObstacleTransmitters(CCVDoc* doc, CSingleTKSettingForm* form, QWidget* parent)
    : QWidget(parent), m_pDoc(doc) {
    setObjectName(QStringLiteral("CTabObstacleTransmitters"));
    if (form)
        form->EnableApply(true);

    auto* group = new QGroupBox(QStringLiteral("Obstacle Transmitters"), this);
    auto* grid = new QGridLayout(group);
    const bool canEdit = AfxCanOperatorDo(4);
    for (int i = 0; i < 2; ++i) {
        const QString n = QString::number(i + 1);
        // The limits follow from the record: the facility has four bits, so at most 15, and the ID
        // two bytes, so at most 65535.
        m_editFacility[size_t(i)] = MakeRangeEdit(group, QStringLiteral("m_nFacility") + n, 15);
        m_editFacility[size_t(i)]->setMaximumWidth(40);
        m_editID[size_t(i)] = MakeRangeEdit(group, QStringLiteral("m_nID") + n, 65535);
        m_editID[size_t(i)]->setMaximumWidth(70);
        m_editName[size_t(i)] = MakeTextEdit(group, QStringLiteral("m_strName") + n, kNameLength);
        m_editName[size_t(i)]->setMinimumWidth(180);
        m_buttonRemove[size_t(i)] = new QPushButton(group);
        m_buttonRemove[size_t(i)]->setObjectName(QStringLiteral("m_btnRemove") + n);
        m_buttonRemove[size_t(i)]->setIcon(RemoveIcon());
        // Keeps the Enter key in a dialog from pressing a remove button while the operator types
        // in a field.
        m_buttonRemove[size_t(i)]->setAutoDefault(false);

        int column = 0;
        grid->addWidget(new QLabel(QStringLiteral("OBTx%1:").arg(n), group), i, column++);
        grid->addWidget(new QLabel(i == 0 ? QStringLiteral("(Relay C)") : QStringLiteral("(Relay D)"), group),
                        i, column++);
        grid->addWidget(new QLabel(QStringLiteral("Fac:"), group), i, column++);
        grid->addWidget(m_editFacility[size_t(i)], i, column++);
        grid->addWidget(new QLabel(QStringLiteral("ID:"), group), i, column++);
        grid->addWidget(m_editID[size_t(i)], i, column++);
        grid->addWidget(new QLabel(QStringLiteral("Name:"), group), i, column++);
        grid->addWidget(m_editName[size_t(i)], i, column++);
        grid->addWidget(m_buttonRemove[size_t(i)], i, column++);
        for (QWidget* control :
             std::initializer_list<QWidget*>{m_editFacility[size_t(i)], m_editID[size_t(i)],
                                             m_editName[size_t(i)], m_buttonRemove[size_t(i)]})
            control->setEnabled(canEdit);
        connect(m_buttonRemove[size_t(i)], &QPushButton::clicked, this, [this, i] { OnRemove(i); });
    }
    // The controls fill columns 0 to 8; the empty column 9 takes the spare width and keeps them
    // together on the left.
    grid->setColumnStretch(9, 1);
    auto* note = new QLabel(
        QStringLiteral("Note: An obstacle transmitter can not be part of a learned transmitter block."),
        this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(note);
    layout->addStretch(1);

    if (m_pDoc) {
        for (int i = 0; i < 2; ++i) {
            // Cleared for each record, so that a read that fills nothing counts as not in use.
            uint8_t record[TK_TRANSMITTER_SIZE] = {};
            m_pDoc->m_nodeSettings.GetSetObstacleTransmitter(record, i, true);
            if (!(record[0] & kInUse))
                continue;
            Transmitter& t = m_transmitters[size_t(i)];
            // The high byte comes first: 0x12 and 0x34 give 4660.
            t.id = (record[1] << 8) | record[2];
            t.facility = record[0] & kFacilityBits;
            // A name that fills all 24 bytes has no terminating zero, so the length is limited
            // before the text is converted. The trailing spaces are the padding that MakeRecord
            // adds and are taken off for display.
            if (record[0] & kNamed) {
                const char* name = reinterpret_cast<const char*>(record + TK_TRANSMITTER_NAME);
                const int length = int(strnlen(name, kNameLength));
                t.name = FromCp1252(name, length);
                while (t.name.endsWith(QLatin1Char(' ')))
                    t.name.chop(1);
            }
        }
    }
    ShowMembers();
}

void CTabObstacleTransmitters::ShowMembers() {
    for (int i = 0; i < 2; ++i) {
        m_editFacility[size_t(i)]->SetValue(m_transmitters[size_t(i)].facility);
        m_editID[size_t(i)]->SetValue(m_transmitters[size_t(i)].id);
        m_editName[size_t(i)]->setText(m_transmitters[size_t(i)].name);
    }
}

// A number that GetValue refuses leaves the entry's earlier value in place, while the name is
// taken as it stands.
void CTabObstacleTransmitters::UpdateData() {
    for (int i = 0; i < 2; ++i) {
        Transmitter& t = m_transmitters[size_t(i)];
        int value = 0;
        if (m_editFacility[size_t(i)]->GetValue(&value))
            t.facility = value;
        if (m_editID[size_t(i)]->GetValue(&value))
            t.id = value;
        t.name = m_editName[size_t(i)]->text();
    }
}

void CTabObstacleTransmitters::OnRemove(int i) {
    if (!AfxCanOperatorDo(4) || AfxMessageBox(QStringLiteral("Are you sure you want to remove this?"),
                                              MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The controls are read first because ShowMembers rewrites both rows; without this, unsaved
    // typing in the other row would be lost. The image keeps the removed transmitter until Save.
    UpdateData();
    m_transmitters[size_t(i)] = Transmitter();
    ShowMembers();
}

// ID 4660, facility 3 and a name give 0x93, 0x12, 0x34 at the start of the record. Without a name
// the first byte is 0x83 and the name field stays blank.
std::array<uint8_t, 32> CTabObstacleTransmitters::MakeRecord(int id, int facility, const QString& name) {
    std::array<uint8_t, 32> record{};
    // Done before the test for ID 0, so an unused record also carries spaces in its name field.
    // Its facility and name are dropped.
    std::memset(record.data() + TK_TRANSMITTER_NAME, ' ', kNameLength);
    if (id == 0)
        return record;
    // The mask keeps a facility above 15 from spilling into the flag bits.
    record[0] = uint8_t(kInUse | (facility & kFacilityBits));
    record[1] = uint8_t(id >> 8);
    record[2] = uint8_t(id & 0xFF);
    if (!name.isEmpty()) {
        record[0] |= kNamed;
        // The copy below takes exactly 24 bytes, so this conversion has to deliver at least that
        // many, whatever the length of the name.
        const QByteArray text = FixedCp1252(name, kNameLength);
        std::memcpy(record.data() + TK_TRANSMITTER_NAME, text.constData(), size_t(kNameLength));
    }
    return record;
}

// The members are brought up to date even when nothing may be stored. With a document and the
// right, both records are written each time, changed or not, so a removed transmitter replaces its
// old record with an unused one.
void CTabObstacleTransmitters::Save() {
    UpdateData();
    if (!m_pDoc || !AfxCanOperatorDo(4))
        return;
    for (int i = 0; i < 2; ++i) {
        const Transmitter& t = m_transmitters[size_t(i)];
        std::array<uint8_t, 32> record = MakeRecord(t.id, t.facility, t.name);
        m_pDoc->m_nodeSettings.GetSetObstacleTransmitter(record.data(), i, false);
    }
}
