// The card block and transmitter block views of the media menu, one form for both kinds.

#pragma once

#include "application/MediaBlocks.h"

#include <QIcon>
#include <QList>
#include <QWidget>

class CCVDoc;
class CIntEdit;
class CListCtrlEx;
class QPushButton;
class QTreeWidgetItem;

// The right-hand form of the media menu's "Block Coded Cards" and "Block Coded Transmitters": the
// blocks of one kind of medium, adding and deleting a block, the media of a number range and the
// status of one medium. CRPCards and CRPTransmitters are this form for each kind.
class CRPMediaBlocks : public QWidget {
    Q_OBJECT
public:
    CRPMediaBlocks(EMediaKind kind, QWidget* parent = nullptr);

    // The status images of the number list (bitmap 287): 0 Suspended, 1 Enabled, 2 never handed
    // out, 3 Lost.
    static QList<QIcon> StatusImages();

    void OnAddBlock();
    void OnDeleteBlock();
    void OnShowMedia();
    void OnMediaDblClk();
    void FillBlockList();
    bool IsBlockAssigned();
    void DeleteBlock();

    CListCtrlEx* BlockList() const { return m_pBlockList; }
    CListCtrlEx* MediaList() const { return m_pMediaList; }

protected:
    void OnInitialUpdate();
    // Fills a number-list row (which must exist) from a medium.
    void SetMediaRow(int row, const CMediaRow& medium);

    CMediaBlocks m_blocks;
    QList<QIcon> m_imageList;
    QPushButton* m_pAdd;
    QPushButton* m_pDelete;
    QPushButton* m_pShow;
    CListCtrlEx* m_pBlockList;
    CListCtrlEx* m_pMediaList;
    CIntEdit* m_pFrom;
    CIntEdit* m_pTo;
    int m_nFrom = 0;
    int m_nTo = MEDIA_NUMBER_MAX;
    CCVDoc* m_pDoc;
};

class CRPCards : public CRPMediaBlocks {
    Q_OBJECT
public:
    explicit CRPCards(QWidget* parent = nullptr) : CRPMediaBlocks(EMediaKind::Cards, parent) {}
};

class CRPTransmitters : public CRPMediaBlocks {
    Q_OBJECT
public:
    explicit CRPTransmitters(QWidget* parent = nullptr) : CRPMediaBlocks(EMediaKind::Transmitters, parent) {}
};
