// The Dialing page of the program setup: the modem corvane dials the networks with.

#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

// The "Dialing" page of the program setup: the modem through which networks set to "Modem" are
// dialled, and the dialling rules. The lines are the configured modems that reach 9600 bit/s; each
// entry carries the modem's index in the configured list. A serial device of this machine becomes a
// modem here too.
class CTabCVModemProberties : public QWidget {
    Q_OBJECT
public:
    explicit CTabCVModemProberties(QWidget* parent = nullptr);

    // Fills the list, selects the chosen line and shows its icon; the sheet sets m_nSelectedLine first.
    // Runs when the page is first shown, as a page is made only when it is first opened.
    void OnInitDialog();
    // Takes the selected entry's index into m_nSelectedLine (-1 when none); a page never opened
    // keeps the line it was given.
    void TakeControls();
    void OnSelchangeLine();
    void OnDialingProperties();
    // Adds a serial device as a modem (kept in the program settings at once) and chooses it.
    void OnAddModem();
    // The selected line's device or rate, and its removal; kept in the program settings at once.
    void OnChangeModem();
    void OnRemoveModem();

    // The chosen line: an index of the configured modems, -1 for none.
    int m_nSelectedLine = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool FillLineList();
    void ShowLineIcon();
    void EnableModemButtons();
    // The modems as they are now, in the program settings; the list shows them with `selected` chosen.
    void StoreModems(int selected);

    QComboBox* m_pLines;
    QLabel* m_pIcon;
    QPushButton* m_pProperties;
    QPushButton* m_pAddModem;
    QPushButton* m_pChangeModem;
    QPushButton* m_pRemoveModem;
    // Says what to do when no modem is configured, beside the buttons that do it.
    QLabel* m_pNote;
    bool m_bInitialized = false;
};
