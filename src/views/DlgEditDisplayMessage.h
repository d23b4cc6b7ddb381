// The modal dialog in which one pair of telephone-entry display messages (the top and bottom line a
// two-line panel shows together) is edited as rows of character cells as wide as the panel's
// display, 16 or 20 characters, with centring of a line on that width.

#pragma once

#include <QDialog>
#include <QWidget>

class QLabel;
class QRadioButton;

// One display line as a row of one-character cells: typing overwrites the cell under the cursor and
// moves on, so every position, blanks included, keeps its place.
class CDisplayLineEdit : public QWidget {
    Q_OBJECT
public:
    explicit CDisplayLineEdit(QWidget* parent = nullptr);

    // Sets the number of cells and shows the line in them: blanks past its end, nothing beyond.
    void SetLine(const QString& line, int width);
    // The cells as one text, exactly as wide as the display.
    QString Line() const { return m_strCells; }
    int Width() const { return int(m_strCells.size()); }
    int CursorCell() const { return m_nCursor; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int CellWidth() const;

    QString m_strCells;
    int m_nCursor = 0;
};

class CDlgEditDisplayMessage : public QDialog {
    Q_OBJECT
public:
    explicit CDlgEditDisplayMessage(QWidget* parent = nullptr);

    // In: the texts the caller gives; out (after OK): the lines as edited, as wide as the display.
    QString m_strTop;
    QString m_strBottom;
    int m_nTopNumber = 0;
    int m_nBottomNumber = 0;

    // The line centred on the width; false (and the line unchanged) when it does not fit.
    static bool CenterLine(QString& line, int width);

    void OnDisplay16();
    void OnDisplay20();
    void OnCenterTop();
    void OnCenterBottom();
    void OnOK();

    CDisplayLineEdit* TopLine() const { return m_wndTop; }
    CDisplayLineEdit* BottomLine() const { return m_wndBottom; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void SetWidth(int width);
    void Center(CDisplayLineEdit* line);

    CDisplayLineEdit* m_wndTop = nullptr;
    CDisplayLineEdit* m_wndBottom = nullptr;
    QLabel* m_wndTopNumber = nullptr;
    QLabel* m_wndBottomNumber = nullptr;
    QRadioButton* m_rad16 = nullptr;
    QRadioButton* m_rad20 = nullptr;
    bool m_bInitialised = false;
};
