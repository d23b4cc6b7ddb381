// The fixed transmitter slots page: numbers checked on every keystroke, removals asked about, and
// nothing written into the settings image before Save, which needs right 5.

#include "setup/TabBrightfobTransmitters.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "platform/MessageBox.h"
#include "setup/NumberBoxes.h"
#include "views/IntEdit.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Shows the transmitter slots as rows of boxes and writes them back through the document. The
// constructor builds the rows, reads the slots into m_anNumbers and m_strNames and displays them
// with UpdateData(false). Each edit brings the boxes back into these two members, OnRemove blanks
// one row in them, and Save passes them to GetSetBrightfobTransmitter, whose last argument chooses
// between reading and writing. The number boxes and m_anNumbers must keep the same order, as they
// are matched by position.
struct SRowIds {
    int facility, id, name, remove;
};
// One entry per row, turned into object names by Id(), so 1516 becomes "id1516". The numbers
// cannot be computed from the row: the first row has 1516 and 1517, the second 1514 and 1515.
constexpr SRowIds kRows[8] = {{1516, 1517, 1120, 1421}, {1514, 1515, 1133, 1422}, {1518, 1519, 1142, 1423},
                              {1520, 1521, 1149, 1424}, {1522, 1523, 1154, 1425}, {1524, 1525, 1158, 1426},
                              {1526, 1527, 1161, 1427}, {1528, 1529, 1164, 1428}};
constexpr int kNameLimit = 24;

QString Id(int id) {
    return QStringLiteral("id%1").arg(id);
}

} // namespace

CTabBrightfobTransmitters::CTabBrightfobTransmitters(CCVDoc* doc, QWidget* parent)
    : QWidget(parent), m_pDoc(doc) {
    setObjectName(QStringLiteral("CTabBrightfobTransmitters"));
    auto* outer = new QHBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Brightfob Transmitters"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Fac:"), group), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("ID:"), group), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Name:"), group), 0, 2);
    const QIcon removeIcon = QApplication::style()->standardIcon(QStyle::SP_DialogDiscardButton);
    for (int r = 0; r < ROWS; ++r) {
        const SRowIds& ids = kRows[r];
        auto* facility = new CIntEdit(group);
        facility->setObjectName(Id(ids.facility));
        // The facility code's 0 to 15 fits in four bits, the ID's 0 to 65535 below in sixteen.
        facility->SetRange(0, 15);
        facility->setMaximumWidth(50);
        auto* id = new CIntEdit(group);
        id->setObjectName(Id(ids.id));
        id->SetRange(0, 65535);
        id->setMaximumWidth(80);
        auto* name = new QLineEdit(group);
        name->setObjectName(Id(ids.name));
        name->setMaxLength(kNameLimit);
        name->setMinimumWidth(200);
        auto* remove = new QPushButton(group);
        remove->setObjectName(Id(ids.remove));
        remove->setIcon(removeIcon);
        remove->setToolTip(QStringLiteral("Remove"));
        grid->addWidget(facility, r + 1, 0);
        grid->addWidget(id, r + 1, 1);
        grid->addWidget(name, r + 1, 2);
        grid->addWidget(remove, r + 1, 3);
        m_facilityBoxes[size_t(r)] = facility;
        m_idBoxes[size_t(r)] = id;
        m_nameBoxes[size_t(r)] = name;
        m_removeButtons[size_t(r)] = remove;
    }
    // Row 0 holds the headings and rows 1 to 8 the slots, so the empty row 9 takes up the spare
    // height.
    grid->setRowStretch(ROWS + 1, 1);
    outer->addWidget(group, 0, Qt::AlignTop);
    auto* note = new QLabel(
        QStringLiteral("Note: A Brightfob transmitter cannot be part of a learned transmitter block."), this);
    note->setWordWrap(true);
    note->setMaximumWidth(220);
    outer->addWidget(note, 0, Qt::AlignTop);
    outer->addStretch(1);
    // The IDs go first: row 2 has its ID at position 2 and its facility code at 8 + 2 = 10.
    // Swapping the two loops would exchange the columns on reading and saving.
    for (CIntEdit* box : m_idBoxes)
        m_numberBoxes.push_back(box);
    for (CIntEdit* box : m_facilityBoxes)
        m_numberBoxes.push_back(box);

    // Page start.
    if (m_pDoc) {
        // Without a document this is skipped, and the rows keep their initial zeros and empty
        // names.
        for (int r = 0; r < ROWS; ++r)
            m_pDoc->GetSetBrightfobTransmitter(&m_anNumbers[size_t(r)], &m_anNumbers[size_t(ROWS + r)],
                                               &m_strNames[size_t(r)], r, true);
    }
    UpdateData(false);
    const bool mayWrite = AfxCanOperatorDo(5);
    for (int r = 0; r < ROWS; ++r) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_removeButtons[size_t(r)], m_nameBoxes[size_t(r)],
                                                          m_facilityBoxes[size_t(r)], m_idBoxes[size_t(r)]})
            w->setEnabled(mayWrite);
        // The row is captured by value, so each button keeps its own number after the loop has
        // moved on.
        connect(m_removeButtons[size_t(r)], &QPushButton::clicked, this, [this, r] { OnRemove(r); });
        // textEdited reports typing only, not setText, so filling the boxes in UpdateData(false)
        // does not call back into this handler.
        connect(m_nameBoxes[size_t(r)], &QLineEdit::textEdited, this, [this] { UpdateData(true); });
    }
    for (CIntEdit* box : m_numberBoxes)
        connect(box, &QLineEdit::textEdited, this, [this, box] { OnChangeNumber(box); });
}

void CTabBrightfobTransmitters::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        for (int r = 0; r < ROWS; ++r)
            m_strNames[size_t(r)] = m_nameBoxes[size_t(r)]->text();
        // No box is singled out here, whereas OnChangeNumber passes the one being edited.
        CheckNumberBoxes(m_numberBoxes, m_anNumbers, nullptr);
        return;
    }
    for (int r = 0; r < ROWS; ++r)
        m_nameBoxes[size_t(r)]->setText(m_strNames[size_t(r)]);
    ShowNumberBoxes(m_numberBoxes, m_anNumbers);
}

void CTabBrightfobTransmitters::OnChangeNumber(CIntEdit* box) {
    for (int r = 0; r < ROWS; ++r)
        m_strNames[size_t(r)] = m_nameBoxes[size_t(r)]->text();
    CheckNumberBoxes(m_numberBoxes, m_anNumbers, box);
}

void CTabBrightfobTransmitters::OnRemove(int row) {
    // The method is public, so it tests the right itself and rejects rows outside 0 to 7 before
    // they index the arrays.
    if (!AfxCanOperatorDo(5) || row < 0 || row >= ROWS)
        return;
    if (AfxMessageBox(QStringLiteral("Are you sure you want to remove this?"), MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    // For row 2 this clears position 2, the ID, and the next line position 10, the facility code.
    m_anNumbers[size_t(row)] = 0;
    m_anNumbers[size_t(ROWS + row)] = 0;
    m_strNames[size_t(row)].clear();
    // Redraws all rows from the members, not just the removed one. This is why every edit is
    // copied into the members at once: text held only in a box would be lost here.
    UpdateData(false);
}

void CTabBrightfobTransmitters::Save() {
    if (!m_pDoc || !AfxCanOperatorDo(5))
        return;
    UpdateData(true);
    // All eight slots are written, changed or not. A removed one goes out as two zeros and an
    // empty name, which is how the removal reaches the document.
    for (int r = 0; r < ROWS; ++r)
        m_pDoc->GetSetBrightfobTransmitter(&m_anNumbers[size_t(r)], &m_anNumbers[size_t(ROWS + r)],
                                           &m_strNames[size_t(r)], r, false);
}
