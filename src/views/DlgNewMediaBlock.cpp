// A new card or transmitter block: name, number range and validation group. Its rows are written in
// one transaction, so a failure leaves nothing and uses no page.

#include "views/DlgNewMediaBlock.h"

#include "application/ProgramHelpers.h"
#include "database/BusyCursor.h"
#include "database/DatabaseException.h"
#include "database/GlobalRecordsets.h"
#include "platform/MessageBox.h"
#include "views/DoModal.h"
#include "views/IntEdit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Builds one form for both media kinds, the kind choosing titles and labels, and turns the input
// into a stored block. DoModal fills the controls from the public fields and then runs the dialog;
// its OK button reaches OnOK through accept. OnOK checks the fields first and asks the database
// last, and a refused check returns with the dialog still open for correction. Success and a
// database exception both close it, and m_nPagesUsed then tells the caller what was used.
constexpr int kNameMax = 50;

// QFormLayout sets no buddy for a row that brings its own label, so it is set here. The & shortcut
// in the text then moves the focus to the edit, which must therefore exist before its row is
// added.
QLabel* Buddy(const QString& text, QWidget* edit, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(edit);
    return label;
}
} // namespace

CDlgNewMediaBlock::CDlgNewMediaBlock(EMediaKind kind, QWidget* parent) : QDialog(parent), m_eKind(kind) {
    const bool cards = kind == EMediaKind::Cards;
    setObjectName(cards ? QStringLiteral("CDlgNewCardBlock") : QStringLiteral("CDlgNewTransmitterBlock"));
    setWindowTitle(cards ? QStringLiteral("Enter data for new card block")
                         : QStringLiteral("Enter data for new transmitter block"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QStringLiteral("id1463"));
    m_pName->setMaxLength(kNameMax);
    m_pStart = new CIntEdit(this);
    m_pStart->setObjectName(QStringLiteral("id1117"));
    m_pStart->SetRange(0, MEDIA_NUMBER_MAX);
    m_pEnd = new CIntEdit(this);
    m_pEnd->setObjectName(QStringLiteral("id1131"));
    m_pEnd->SetRange(0, MEDIA_NUMBER_MAX);
    m_pGroup = new QComboBox(this);
    m_pGroup->setObjectName(QStringLiteral("id1564"));
    form->addRow(
        Buddy(cards ? QStringLiteral("&Name for this block:") : QStringLiteral("Name for this block:"),
              m_pName, this),
        m_pName);
    form->addRow(
        Buddy(cards ? QStringLiteral("Card Block &Start:") : QStringLiteral("Transmitter Block Start:"),
              m_pStart, this),
        m_pStart);
    form->addRow(Buddy(cards ? QStringLiteral("Card Block &End:") : QStringLiteral("Transmitter Block End:"),
                       m_pEnd, this),
                 m_pEnd);
    form->addRow(Buddy(QStringLiteral("&Validation Group:"), m_pGroup, this), m_pGroup);
    layout->addLayout(form);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(QStringLiteral("id1471"));
    m_pProgress->setTextVisible(false);
    // Hidden, yet holding its place, until the media rows are written.
    QSizePolicy keep = m_pProgress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_pProgress->setSizePolicy(keep);
    m_pProgress->hide();
    layout->addWidget(m_pProgress);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("id1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("id2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgNewMediaBlock::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgNewMediaBlock::reject);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

// Values the caller puts in the name and number fields must be there before this call, since they
// prefill the controls. The leading :: selects the free function; without it the name would find
// this member.
int CDlgNewMediaBlock::DoModal() {
    OnInitDialog();
    return ::DoModal(*this);
}

void CDlgNewMediaBlock::OnInitDialog() {
    g_setValidationGroup.FillGroupCombo(m_pGroup);
    m_nGroup = 0;
    m_pGroup->setEnabled(false);
    m_pName->setText(m_strName);
    m_pStart->SetValue(m_nStart);
    m_pEnd->SetValue(m_nEnd);
}

void CDlgNewMediaBlock::OnOK() {
    CBusyCursor wait;
    ResetProgramTarget();
    if (!m_pStart->Validate() || !m_pEnd->Validate())
        return;
    m_strName = m_pName->text().left(kNameMax);
    m_nStart = m_pStart->Value();
    m_nEnd = m_pEnd->Value();
    // Equal ends pass, so a block of a single number is allowed.
    if (m_nEnd < m_nStart) {
        AfxMessageBox(QStringLiteral("Invalid block range entered."));
        return;
    }
    // Both ends belong to the block: 100 to 199 gives 199 - 100 + 1 = 100 numbers.
    const int count = m_nEnd - m_nStart + 1;
    const int pages = PagesForRange(m_nStart, m_nEnd);
    // A block that needs exactly the free pages still fits. The limit is 0 until the caller sets
    // it.
    if (pages > m_nFreePages) {
        AfxMessageBox(QString::asprintf("Out of memory\n\nOnly %d free pages in the installation.\nRequested "
                                        "block of %d requires %d pages of memory",
                                        m_nFreePages, count, pages));
        return;
    }
    CMediaBlocks blocks(m_eKind);
    try {
        // The overlap query is inside the try as well, so a database exception here ends in the
        // same handler as one from the writing.
        if (blocks.Overlaps(m_nStart, m_nEnd)) {
            AfxMessageBox(
                QStringLiteral("Could not create the new block, since it overlaps the existing block."));
            return;
        }
        // The bar counts in media numbers, not from 0: for 100 to 199 it starts at 100 and is full
        // at 199. QProgressBar ignores values outside this range.
        m_pProgress->setRange(m_nStart, m_nEnd);
        m_pProgress->setValue(m_nStart);
        m_pProgress->show();
        m_nPagesUsed = blocks.CreateBlock(m_nStart, m_nEnd, m_strName, quint8(m_nGroup), [this](int n) {
            m_pProgress->setValue(n);
            // Painted at once: events wait until the block is written.
            m_pProgress->repaint();
        });
    } catch (const CDatabaseException& e) {
        // The block was written in one transaction: nothing of it stays, and no page is used.
        e.ReportError();
        m_nPagesUsed = 0;
        QDialog::reject();
        return;
    }
    // The qualified call closes the dialog; a plain accept() would lead back into OnOK.
    QDialog::accept();
}
