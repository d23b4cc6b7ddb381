// The right-hand form of one cardholder: name, address, custom fields, expiry and validation groups,
// with the media pages below. There is no Save: the shown cardholder is written when it is left
// (another selection, Apply, closing, leaving the name or home-phone edits).

#pragma once

#include "platform/WindowMessage.h"
#include "views/ViewClasses.h"

#include <QDateTime>
#include <QWidget>

#include <array>

class CDateTimeCtrlEx;
class CTabUserDirectory;
class CTabUserEntryCodes;
class CTabUserMedia;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CRPUser : public QWidget, public CMessageReceiver, public CUpdatableView {
    Q_OBJECT
public:
    explicit CRPUser(QWidget* parent = nullptr);

    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) override;
    void OnUpdate() override;

    // Saves previousUserID (0: nothing) and loads m_nUserID.
    void SaveAndLoad(int previousUserID);
    void ApplyFieldLabels();
    void OnApply();

    int ShownCardholder() const { return m_nUserID; }
    CTabUserMedia* CardsPage() const { return m_pTabCards; }
    CTabUserMedia* TransmittersPage() const { return m_pTabTransmitters; }
    CTabUserDirectory* DirectoryPage() const { return m_pTabDirectory; }
    CTabUserEntryCodes* EntryCodesPage() const { return m_pTabEntryCodes; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum EPage { PAGE_NONE = -1, PAGE_TRANSMITTERS, PAGE_CARDS, PAGE_ENTRY_CODES, PAGE_DIRECTORY };

    void UpdateData(bool saveAndValidate);
    void OnSelectCardholder(int userID);
    void ShowPage(EPage page);
    void ReloadCurrentPage();
    void OnDirectoryCodes();
    void OnSelchangeValGrp1();
    void OnNeverExpires();
    void OnNameEdited();
    void EnableGroupLists();
    void SetIcon(EPage page, bool shown);
    // Shows the directory page and moves the focus into its code edit.
    void FocusDirectoryCode();

    std::array<QLineEdit*, 9> m_edits{}; // first, middle, last, street, city, state, zip, home, work
    std::array<QString, 9> m_strTexts;
    std::array<QLabel*, 4> m_customTitles{};
    std::array<QLineEdit*, 4> m_customEdits{};
    std::array<QString, 4> m_strCustomTitles;
    std::array<QString, 4> m_strCustom;
    QCheckBox* m_chkNeverExpires = nullptr;
    CDateTimeCtrlEx* m_wndExpiration = nullptr;
    std::array<QComboBox*, 4> m_groupLists{};
    std::array<QPushButton*, 4> m_pageButtons{}; // in EPage order
    std::array<QLabel*, 4> m_icons{};            // in EPage order
    std::array<QWidget*, 4> m_pages{};           // in EPage order
    CTabUserMedia* m_pTabCards = nullptr;
    CTabUserMedia* m_pTabTransmitters = nullptr;
    CTabUserDirectory* m_pTabDirectory = nullptr;
    CTabUserEntryCodes* m_pTabEntryCodes = nullptr;
    QPushButton* m_btnApply = nullptr;

    bool m_bNeverExpires = false;
    QDateTime m_dtExpiration;
    std::array<int, 4> m_anValGrp{};
    // The operator picked a date since the cardholder was loaded; only then is the date written.
    bool m_bDateChosen = false;
    // The cardholder had no date (the zero date): the picker offers the default expiry instead.
    bool m_bDateSeeded = false;
    bool m_bLoading = false;
    EPage m_eCurrentPage = PAGE_NONE;
    int m_nUserID = 0;
    bool m_bDirectoryWarning = true;
};
