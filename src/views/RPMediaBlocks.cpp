// The block views: blocks of one kind of medium, adding and deleting a block, the media of a number
// range and one medium's status. A block leaves every controller image before its rows are deleted.

#include "views/RPMediaBlocks.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "database/BusyCursor.h"
#include "database/DatabaseException.h"
#include "database/GlobalRecordsets.h"
#include "platform/MessageBox.h"
#include "views/DlgChangeMediaStatus.h"
#include "views/DlgNewMediaBlock.h"
#include "views/IntEdit.h"
#include "views/ListCtrlEx.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <memory>

namespace {

// The texts and ids in which the two forms differ.
struct FormTexts {
    // The texts are UTF-8 literals that live as long as the program. Members of the same type
    // stand side by side and are filled by position, so a swapped pair in one of the tables below
    // compiles without a word.
    const char* blocksGroup;
    const char* mediaGroup;
    const char* add;
    const char* remove;
    const char* show;
    const char* numberColumn;
    // The printf format of a block's number, which must take exactly one int: with "%.3d" the
    // seventh block reads 007, with "%.5d" it reads 00007. The leading zeros let a comparison of
    // texts give the order of the numbers.
    const char* blockNumber;
    // Used only to build the object names of the widgets through Id(), so both forms share one
    // layout and still name their controls differently.
    int blockListId, mediaListId, addId, deleteId, showId;
    const char* unable;
    // Shown between unable and goTo in one message, with blank lines between them, when a selected
    // block is still assigned.
    const char* contains;
    const char* goTo;
    const char* confirm;
};

const FormTexts kCards = {"Card Blocks",
                          "All Cards",
                          "&Add Card Block",
                          "&Delete Card Block",
                          "&Show Cards",
                          "Card No",
                          "%.3d",
                          1509,
                          1510,
                          1024,
                          1518,
                          1511,
                          "Unable to delete this block of cards.",
                          "This block contains card number(s) which are assigned to cardholder(s).",
                          "Go to the \"Various Reports\" display to show cardholders for this block.",
                          "Are you sure you want to delete this block of cards?"};
const FormTexts kTransmitters = {"Transmitter Blocks",
                                 "All Transmitters",
                                 "&Add Xmtr Block",
                                 "&Delete Xmtr Block",
                                 "&Show Transmitters",
                                 "Transmitter No",
                                 "%.5d",
                                 1441,
                                 1442,
                                 1460,
                                 1519,
                                 1472,
                                 "Unable to delete this block of transmitters.",
                                 "This block contains transmitter(s) which are assigned to cardholder(s).",
                                 "Go to the \"Various Reports\" display to show transmitters for this block.",
                                 "Are you sure you want to delete this block of transmitters?"};

// Any kind other than Cards gets the transmitter texts. The reference is to a constant of the
// program, so a caller may keep it.
const FormTexts& Texts(EMediaKind kind) {
    return kind == EMediaKind::Cards ? kCards : kTransmitters;
}

// For example, 1509 becomes "id1509".
QString Id(int id) {
    return QStringLiteral("id%1").arg(id);
}

// An ampersand in the text marks the shortcut letter, so "&Add Card Block" answers to Alt+A. The
// parent owns the button.
QPushButton* Button(const char* text, int id, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(Id(id));
    return button;
}

} // namespace

// The position in the answered list is the image number a media row asks for through
// CMediaRow::Image(), so the order of the table below must stay in step with those numbers.
QList<QIcon> CRPMediaBlocks::StatusImages() {
    // Drawn here: a disc in the state's colour, with a mark for the states that need one.
    struct Image {
        QColor fill;
        int mark; // 0 none, 1 bar, 2 cross
    };
    const Image images[] = {
        {QColor(0xE0, 0xA0, 0x00), 1}, // Suspended
        {QColor(0x20, 0xA0, 0x30), 0}, // Enabled
        {QColor(0xC0, 0xC0, 0xC0), 0}, // never handed out
        {QColor(0xD0, 0x20, 0x20), 2}, // Lost
    };
    QList<QIcon> list;
    for (const Image& image : images) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(image.fill.darker(150), 1));
        painter.setBrush(image.fill);
        // The disc spans 1.5 to 14.5 and its outline, one pixel wide, reaches half a pixel
        // further: it covers 1 to 15 and leaves a margin of one pixel in the 16-pixel picture.
        painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        // The marks are centred on (8, 8), the middle of the disc, and are drawn after it so that
        // they lie on top.
        painter.setPen(QPen(Qt::white, 2));
        if (image.mark == 1)
            painter.drawLine(QPointF(5, 8), QPointF(11, 8));
        else if (image.mark == 2) {
            painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
            painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        }
        // The painter has to let go of the pixmap before the icon takes its copy.
        painter.end();
        list << QIcon(pixmap);
    }
    return list;
}

// Builds one form for either kind of medium; only the texts, the ids and the add dialog differ.
// OnInitialUpdate comes last because it needs the lists, the number fields and the images to
// exist. The document may be null here, which is why the handlers test it before use.
CRPMediaBlocks::CRPMediaBlocks(EMediaKind kind, QWidget* parent)
    : QWidget(parent), m_blocks(kind), m_pDoc(GetActiveDoc()) {
    const FormTexts& t = Texts(kind);
    auto* layout = new QVBoxLayout(this);

    auto* blocksGroup = new QGroupBox(QString::fromUtf8(t.blocksGroup), this);
    blocksGroup->setObjectName(Id(1532));
    auto* blocksRow = new QHBoxLayout(blocksGroup);
    m_pBlockList = new CListCtrlEx(blocksGroup);
    m_pBlockList->setObjectName(Id(t.blockListId));
    // Several rows of a large block are deleted in one action.
    m_pBlockList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    blocksRow->addWidget(m_pBlockList, 1);
    auto* blockButtons = new QVBoxLayout;
    m_pAdd = Button(t.add, t.addId, blocksGroup);
    m_pDelete = Button(t.remove, t.deleteId, blocksGroup);
    blockButtons->addWidget(m_pAdd);
    blockButtons->addWidget(m_pDelete);
    blockButtons->addStretch(1);
    blocksRow->addLayout(blockButtons);
    // The two groups share the height in the ratio 2 to 3, the larger part going to the media
    // list.
    layout->addWidget(blocksGroup, 2);

    auto* mediaGroup = new QGroupBox(QString::fromUtf8(t.mediaGroup), this);
    mediaGroup->setObjectName(Id(1533));
    auto* mediaRow = new QHBoxLayout(mediaGroup);
    m_pMediaList = new CListCtrlEx(mediaGroup);
    m_pMediaList->setObjectName(Id(t.mediaListId));
    // OnMediaDblClk works on the one selected row, so no more than one may be selected.
    m_pMediaList->setSelectionMode(QAbstractItemView::SingleSelection);
    mediaRow->addWidget(m_pMediaList, 1);
    auto* mediaControls = new QVBoxLayout;
    m_pShow = Button(t.show, t.showId, mediaGroup);
    mediaControls->addWidget(m_pShow);
    m_pFrom = new CIntEdit(mediaGroup);
    m_pFrom->setObjectName(Id(1118));
    m_pFrom->SetRange(0, MEDIA_NUMBER_MAX);
    m_pTo = new CIntEdit(mediaGroup);
    m_pTo->setObjectName(Id(1132));
    m_pTo->SetRange(0, MEDIA_NUMBER_MAX);
    auto* fromLabel = new QLabel(QStringLiteral("From:"), mediaGroup);
    fromLabel->setBuddy(m_pFrom);
    auto* toLabel = new QLabel(QStringLiteral("To:"), mediaGroup);
    toLabel->setBuddy(m_pTo);
    mediaControls->addWidget(fromLabel);
    mediaControls->addWidget(m_pFrom);
    mediaControls->addWidget(toLabel);
    mediaControls->addWidget(m_pTo);
    mediaControls->addStretch(1);
    mediaRow->addLayout(mediaControls);
    layout->addWidget(mediaGroup, 3);

    // Bitmap 287, made with the window.
    m_imageList = StatusImages();

    connect(m_pAdd, &QPushButton::clicked, this, &CRPMediaBlocks::OnAddBlock);
    connect(m_pShow, &QPushButton::clicked, this, &CRPMediaBlocks::OnShowMedia);
    connect(m_pDelete, &QPushButton::clicked, this, &CRPMediaBlocks::OnDeleteBlock);
    // The clicked item and column are dropped: the handler takes its row from the selection.
    connect(m_pMediaList, &QTreeWidget::itemDoubleClicked, this, [this] { OnMediaDblClk(); });

    OnInitialUpdate();
}

// Sets up the columns and reads the blocks. The media list stays empty until the operator asks for
// a range, since the full range can be long.
void CRPMediaBlocks::OnInitialUpdate() {
    const FormTexts& t = Texts(m_blocks.Kind());
    m_pMediaList->SetImageList(m_imageList);
    m_pBlockList->InsertColumn(0, QStringLiteral("Block"), CListCtrlEx::LVCFMT_LEFT, 60);
    m_pBlockList->InsertColumn(1, QStringLiteral("Start"), CListCtrlEx::LVCFMT_LEFT, 60);
    m_pBlockList->InsertColumn(2, QStringLiteral("End"), CListCtrlEx::LVCFMT_LEFT, 60);
    m_pBlockList->InsertColumn(3, QStringLiteral("Validation Group"), CListCtrlEx::LVCFMT_LEFT, 130);
    m_pBlockList->InsertColumn(4, QStringLiteral("Name"), CListCtrlEx::LVCFMT_LEFT, 240);
    m_pMediaList->InsertColumn(0, QString::fromUtf8(t.numberColumn), CListCtrlEx::LVCFMT_LEFT, 90);
    m_pMediaList->InsertColumn(1, QStringLiteral("Cardholder"), CListCtrlEx::LVCFMT_LEFT, 210);
    m_pMediaList->InsertColumn(2, QStringLiteral("Status"), CListCtrlEx::LVCFMT_LEFT, 240);
    // The widths were chosen for a smaller font: a heading is never cut.
    for (CListCtrlEx* list : {m_pBlockList, m_pMediaList}) {
        const int margins =
            2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list->header()) + 8;
        for (int c = 0; c < list->GetColumnCount(); ++c) {
            const int heading = list->header()->fontMetrics().horizontalAdvance(list->headerItem()->text(c));
            // Widths only grow. With a header margin of 4 the allowance is 2 * 4 + 8 = 16, so a
            // heading 50 pixels wide turns a column of 60 into 66, while one 30 pixels wide leaves
            // it at 60.
            list->SetColumnWidth(c, std::max(list->GetColumnWidth(c), heading + margins));
        }
    }
    // The upper limit starts at the highest number, so a first Show without any typing runs to the
    // end of the range.
    m_nTo = MEDIA_NUMBER_MAX;
    m_pFrom->SetValue(m_nFrom);
    m_pTo->SetValue(m_nTo);
    FillBlockList();
    // Hiding the buttons is not the only guard: each handler that changes data asks for the same
    // right again, and the double click has no button to hide.
    const bool mayEdit = AfxCanOperatorDo(0);
    m_pAdd->setVisible(mayEdit);
    m_pDelete->setVisible(mayEdit);
}

// Rereads all blocks. The number in the first column is the block's position in the order
// ReadBlocks gives, not its id, so the blocks behind a deleted one move up by one at the next
// fill.
void CRPMediaBlocks::FillBlockList() {
    CBusyCursor wait;
    const FormTexts& t = Texts(m_blocks.Kind());
    m_pBlockList->DeleteAllItems();
    try {
        const std::vector<CMediaBlockRow> blocks = m_blocks.ReadBlocks();
        struct Row {
            QString number;
            // Points into the vector of blocks, which must stay unchanged until the rows are in
            // the list.
            const CMediaBlockRow* block;
        };
        std::vector<Row> rows;
        rows.reserve(blocks.size());
        for (size_t i = 0; i < blocks.size(); ++i)
            rows.push_back({QString::asprintf(t.blockNumber, int(i + 1)), &blocks[i]});
        // The list is sorted by its first column, as its style asked.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            return a.number.compare(b.number, Qt::CaseInsensitive) < 0;
        });
        // Many blocks can share a validation group; its name is looked up once per fill and then
        // taken from here.
        std::map<int, QString> groupNames;
        for (const Row& row : rows) {
            auto name = groupNames.find(row.block->ucGroup);
            if (name == groupNames.end())
                name = groupNames
                           .emplace(row.block->ucGroup, g_setValidationGroup.GetGroupName(row.block->ucGroup))
                           .first;
            const int item = m_pBlockList->InsertItem(m_pBlockList->GetItemCount(), row.number);
            // The id travels with the row as its item data. The assignment check and the deletion
            // read it back from there, because the displayed number does not identify a block.
            m_pBlockList->SetItemData(item, row.block->nBlockID);
            m_pBlockList->SetItemText(item, 1, QString::number(row.block->nBegin));
            m_pBlockList->SetItemText(item, 2, QString::number(row.block->nEnd));
            m_pBlockList->SetItemText(item, 3, name->second);
            m_pBlockList->SetItemText(item, 4, row.block->strName);
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}

// Fills everything but the number in the first column, which the caller has set on inserting the
// row. It serves both the first fill and the refresh of a single row after a status change.
void CRPMediaBlocks::SetMediaRow(int row, const CMediaRow& medium) {
    m_pMediaList->SetItemImage(row, medium.Image());
    m_pMediaList->SetItemData(row, medium.nID);
    m_pMediaList->SetItemText(row, 1, medium.HolderText());
    m_pMediaList->SetItemText(row, 2, medium.StatusText());
}

// Lists the media from the first to the second number entered. Both fields must validate before
// anything is touched, so a refused entry leaves the old list and the old limits in place.
void CRPMediaBlocks::OnShowMedia() {
    if (!m_pFrom->Validate() || !m_pTo->Validate())
        return;
    m_nFrom = m_pFrom->Value();
    m_nTo = m_pTo->Value();
    CBusyCursor wait;
    // Emptied before the read, so a failed read does not leave rows of an earlier range under the
    // new limits.
    m_pMediaList->DeleteAllItems();
    try {
        // Read in number order, which is the order of the "%.5d" texts the list sorts by.
        const std::vector<CMediaRow> media = m_blocks.ReadMedia(m_nFrom, m_nTo);
        // Painting is held back while rows are added one by one. Both the normal end and the catch
        // branch must switch it on again, or the list would stay frozen.
        m_pMediaList->setUpdatesEnabled(false);
        for (const CMediaRow& medium : media) {
            const int row = m_pMediaList->InsertItem(
                m_pMediaList->GetItemCount(), QString::asprintf("%.5d", medium.nNumber), medium.Image());
            SetMediaRow(row, medium);
        }
        m_pMediaList->setUpdatesEnabled(true);
    } catch (const CDatabaseException& e) {
        m_pMediaList->setUpdatesEnabled(true);
        e.ReportError();
    }
}

void CRPMediaBlocks::OnAddBlock() {
    if (!AfxCanOperatorDo(0) || !m_pDoc)
        return;
    // Adding 0 changes nothing and just answers the pages in use: with a smallest memory of 500
    // pages and 480 in use, 20 are free.
    const int freePages = m_pDoc->m_nSmallestEE - m_pDoc->AddUsedPages(0);
    if (freePages < 1) {
        // A value of -1 also ends up in this branch, since -1 less the used pages is below 1; it
        // gets its own message because memory is not what is lacking.
        if (m_pDoc->m_nSmallestEE == -1)
            AfxMessageBox(
                QStringLiteral("Please learn an TK/II into the installation before setting up any media."));
        else
            AfxMessageBox(QStringLiteral("Network is out of memory."));
        return;
    }
    std::unique_ptr<CDlgNewMediaBlock> dialog;
    if (m_blocks.Kind() == EMediaKind::Cards)
        dialog = std::make_unique<CDlgNewCardBlock>(this);
    else
        dialog = std::make_unique<CDlgNewTransmitterBlock>(this);
    // The dialog has to know the free pages before it runs; it hands back the pages it used in
    // m_nPagesUsed.
    dialog->m_nFreePages = freePages;
    if (dialog->DoModal() != QDialog::Accepted)
        return;
    // No block is written in this method: once the dialog is accepted, the list is reread and the
    // pages used are added to the document's count.
    FillBlockList();
    m_pDoc->AddUsedPages(dialog->m_nPagesUsed);
    MarkDataChanged();
}

// Goes through the selected blocks and stops at the first one that is assigned, so one such block
// holds back the deletion of the whole selection.
bool CRPMediaBlocks::IsBlockAssigned() {
    CBusyCursor wait;
    try {
        for (int row = m_pBlockList->GetNextSelectedItem(); row >= 0;
             row = m_pBlockList->GetNextSelectedItem(row))
            if (m_blocks.IsBlockAssigned(qint32(m_pBlockList->GetItemData(row))))
                return true;
        return false;
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return false;
    }
}

// Checks in order: the operator's right, a selection, no assigned block, then the confirmation.
// The question comes last so that it is asked only about a deletion that can go ahead.
void CRPMediaBlocks::OnDeleteBlock() {
    if (!AfxCanOperatorDo(0))
        return;
    const FormTexts& t = Texts(m_blocks.Kind());
    if (m_pBlockList->GetNextSelectedItem() < 0) {
        AfxMessageBox(QStringLiteral("Please select the block to be deleted."));
        return;
    }
    if (IsBlockAssigned()) {
        AfxMessageBox(QString::fromUtf8(t.unable) + QStringLiteral("\n\n") + QString::fromUtf8(t.contains) +
                      QStringLiteral("\n\n") + QString::fromUtf8(t.goTo));
        return;
    }
    if (AfxMessageBox(QString::fromUtf8(t.confirm), MB_YESNO) == IDYES)
        DeleteBlock();
}

// Expects the checks of OnDeleteBlock to have been made. The ids are collected first and passed on
// together, since refilling the list afterwards discards the selection.
void CRPMediaBlocks::DeleteBlock() {
    CBusyCursor wait;
    std::vector<qint32> blocks;
    for (int row = m_pBlockList->GetNextSelectedItem(); row >= 0;
         row = m_pBlockList->GetNextSelectedItem(row))
        blocks.push_back(qint32(m_pBlockList->GetItemData(row)));
    if (blocks.empty())
        return;
    // Stays 0 when DeleteBlocks throws, and the method then ends without touching the page count.
    int deleted = 0;
    try {
        deleted = m_blocks.DeleteBlocks(blocks);
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    // Reread after a failure too, so that the list shows what the database holds.
    FillBlockList();
    // The listed media may belong to a block just deleted; the operator shows a range again to
    // refill the list.
    m_pMediaList->DeleteAllItems();
    if (deleted == 0)
        return;
    MarkDataChanged();
    // One page per block row.
    if (m_pDoc)
        m_pDoc->AddUsedPages(-deleted);
}

// Changes the status of the selected medium through the dialog and refreshes just its row, so the
// list keeps its place.
void CRPMediaBlocks::OnMediaDblClk() {
    if (!AfxCanOperatorDo(0))
        return;
    CBusyCursor wait;
    const int row = m_pMediaList->GetNextSelectedItem();
    if (row < 0)
        return;
    const qint32 id = qint32(m_pMediaList->GetItemData(row));
    try {
        CMediaRow medium;
        // The row may have been read long ago, so the dialog starts from the medium as it is
        // stored now. If it can no longer be read, nothing happens.
        if (!m_blocks.ReadMedium(id, medium))
            return;
        CDlgChangeMediaStatus dialog(this);
        dialog.m_bShowLost = true;
        dialog.m_bSuspended = medium.bSuspended;
        dialog.m_bLost = medium.bLost;
        dialog.m_nUserID = medium.nUserID;
        if (dialog.DoModal() != QDialog::Accepted)
            return;
        // Accepting the dialog without a change writes nothing and does not mark the data as
        // changed.
        if (dialog.m_bSuspended == medium.bSuspended && dialog.m_bLost == medium.bLost &&
            dialog.m_nUserID == medium.nUserID)
            return;
        MarkDataChanged();
        m_blocks.WriteStatus(id, dialog.m_bSuspended, dialog.m_bLost, dialog.m_nUserID);
        // The medium is read once more because the row shows the holder and status as texts, which
        // come from the record and not from the dialog's values.
        if (m_blocks.ReadMedium(id, medium))
            SetMediaRow(row, medium);
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}
