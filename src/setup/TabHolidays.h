// The "Time && Calendar" page of the global settings form: the downlight's on and off times and the
// 24 expiring and 24 non-expiring holidays of the document's settings image. Save writes the lists
// into the slots in list order, so deleted entries close their gaps.

#pragma once

#include <QWidget>

class CCVDoc;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class CTabHolidays : public QWidget {
    Q_OBJECT
public:
    static constexpr int MAX_HOLIDAYS = 24;
    static constexpr int FIRST_YEAR = 2002;
    static constexpr int LAST_YEAR = 2088;

    explicit CTabHolidays(CCVDoc* doc, QWidget* parent = nullptr);

    // The host's save routine.
    void Save();
    void StoreHolidays();

    void OnAddHoliday();
    void OnAddExpiringHoliday();
    void OnDeleteHoliday();
    void OnDeleteExpiringHoliday();

    // The full year of a two-digit year on this page.
    static int FullYear(int yy) { return 2000 + yy; }
    static bool IsLeapYear(int yy);

    QListWidget* Holidays() const { return m_listHolidays; }
    QListWidget* ExpiringHolidays() const { return m_listExpiring; }

private:
    bool ValidateDate();
    void AddHoliday(int day, int month);
    // False (nothing added) when the date check refuses it.
    bool AddExpiringHoliday(int day, int month, int yy, bool check);
    void EnableAddButtons();
    void TakeIndexes();

    CCVDoc* m_pDoc;
    QLineEdit* m_wndOn = nullptr;
    QLineEdit* m_wndOff = nullptr;
    QListWidget* m_listExpiring = nullptr;
    QListWidget* m_listHolidays = nullptr;
    QPushButton* m_btnAddExpiring = nullptr;
    QPushButton* m_btnDeleteExpiring = nullptr;
    QPushButton* m_btnAddHoliday = nullptr;
    QPushButton* m_btnDeleteHoliday = nullptr;
    QComboBox* m_cboMonth = nullptr;
    QComboBox* m_cboDay = nullptr;
    QComboBox* m_cboYear = nullptr;
    int m_nMonth = -1;
    int m_nDay = -1;
    int m_nYear = -1;
};
