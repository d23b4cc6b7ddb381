// The dialogs that create a new card block or transmitter block.

#pragma once

#include "application/MediaBlocks.h"

#include <QDialog>

class CIntEdit;
class QComboBox;
class QLineEdit;
class QProgressBar;

// "Enter data for new card block" / "... transmitter block": asks for a name and a number range
// and creates the block rows and one medium row per number. The view sets the free pages before
// it opens and adds the pages used after OK.
class CDlgNewMediaBlock : public QDialog {
    Q_OBJECT
public:
    CDlgNewMediaBlock(EMediaKind kind, QWidget* parent = nullptr);

    // Input: pages the installation has left.
    int m_nFreePages = 0;
    // Output: block rows created, one page each.
    int m_nPagesUsed = 0;
    QString m_strName;
    int m_nStart = 0;
    int m_nEnd = 0;
    int m_nGroup = 0;

    void OnInitDialog();
    int DoModal();
    void accept() override { OnOK(); }
    void OnOK();

protected:
    EMediaKind m_eKind;
    QLineEdit* m_pName;
    CIntEdit* m_pStart;
    CIntEdit* m_pEnd;
    QComboBox* m_pGroup;
    QProgressBar* m_pProgress;
};

class CDlgNewCardBlock : public CDlgNewMediaBlock {
    Q_OBJECT
public:
    explicit CDlgNewCardBlock(QWidget* parent = nullptr) : CDlgNewMediaBlock(EMediaKind::Cards, parent) {}
};

class CDlgNewTransmitterBlock : public CDlgNewMediaBlock {
    Q_OBJECT
public:
    explicit CDlgNewTransmitterBlock(QWidget* parent = nullptr)
        : CDlgNewMediaBlock(EMediaKind::Transmitters, parent) {}
};
