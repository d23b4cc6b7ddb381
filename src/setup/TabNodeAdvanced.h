// The "Advanced" page of the single-controller form, read-only: the controller's memory module, its
// free pages and a bar of their use, how the memory is shared between the kinds of records, and the
// controller's firmware version.

#pragma once

#include <QWidget>

class CCVDoc;
class CListCtrlEx;
class QLabel;
class QProgressBar;

class CTabNodeAdvanced : public QWidget {
    Q_OBJECT
public:
    explicit CTabNodeAdvanced(CCVDoc* doc, QWidget* parent = nullptr);

    // Nothing is stored.
    void Save() {}

    // The module's total in pages of 1 KB and its text by size code; 0 and no text for another code.
    static int ModuleTotal(int sizeCode, QString* text);
    // "TK/II: " and the firmware text, or "TK/II: Unknown" for an installation older than the field.
    static QString VersionText(const QString& firmware);

    int m_nSizeCode = 0;
    int m_nFreePages = 0;

private:
    void FillUsageTable(int total);

    CCVDoc* m_pDoc;
    QLabel* m_stModuleSize;
    QLabel* m_stFreePages;
    QProgressBar* m_barMemory;
    CListCtrlEx* m_lstUsage;
    QLabel* m_stVersion;
    QLabel* m_stVersionNote;
};
