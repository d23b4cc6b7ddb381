// The period bar of the time-zone, validation-group and relay pages: one day drawn as a bar with
// four coloured periods. Each period has a start and an end in minutes after midnight (hour x 60 +
// minute, 0 to 1440). When editable the operator moves a period's start or end with the mouse, or
// picks one with Up/Down and moves it with Left/Right (15 minutes, 1 with Shift). The first bar of a
// stack is the top bar: it is taller and carries the hour scale.

#pragma once

#include <QWidget>
#include <array>

class CTZ : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Period1Start READ GetPeriod1Start WRITE SetPeriod1Start)
    Q_PROPERTY(int Period1End READ GetPeriod1End WRITE SetPeriod1End)
    Q_PROPERTY(int Period2Start READ GetPeriod2Start WRITE SetPeriod2Start)
    Q_PROPERTY(int Period2End READ GetPeriod2End WRITE SetPeriod2End)
    Q_PROPERTY(int Period3Start READ GetPeriod3Start WRITE SetPeriod3Start)
    Q_PROPERTY(int Period3End READ GetPeriod3End WRITE SetPeriod3End)
    Q_PROPERTY(int Period4Start READ GetPeriod4Start WRITE SetPeriod4Start)
    Q_PROPERTY(int Period4End READ GetPeriod4End WRITE SetPeriod4End)
    Q_PROPERTY(bool TopBar READ GetTopBar WRITE SetTopBar)
    Q_PROPERTY(bool Editable READ GetEditable WRITE SetEditable)
public:
    static constexpr int MINUTES_PER_DAY = 24 * 60;

    explicit CTZ(QWidget* parent = nullptr);

    int GetPeriod1Start() const { return m_minutes[0]; }
    int GetPeriod1End() const { return m_minutes[1]; }
    int GetPeriod2Start() const { return m_minutes[2]; }
    int GetPeriod2End() const { return m_minutes[3]; }
    int GetPeriod3Start() const { return m_minutes[4]; }
    int GetPeriod3End() const { return m_minutes[5]; }
    int GetPeriod4Start() const { return m_minutes[6]; }
    int GetPeriod4End() const { return m_minutes[7]; }
    void SetPeriod1Start(int minutes) { SetValue(0, minutes); }
    void SetPeriod1End(int minutes) { SetValue(1, minutes); }
    void SetPeriod2Start(int minutes) { SetValue(2, minutes); }
    void SetPeriod2End(int minutes) { SetValue(3, minutes); }
    void SetPeriod3Start(int minutes) { SetValue(4, minutes); }
    void SetPeriod3End(int minutes) { SetValue(5, minutes); }
    void SetPeriod4Start(int minutes) { SetValue(6, minutes); }
    void SetPeriod4End(int minutes) { SetValue(7, minutes); }
    bool GetTopBar() const { return m_bTopBar; }
    void SetTopBar(bool top);
    bool GetEditable() const { return m_bEditable; }
    void SetEditable(bool editable);

    // The eight values in the order of the document's time-zone conversion: start and end of
    // periods 1 to 4.
    std::array<int, 8> GetPeriods() const { return m_minutes; }
    void SetPeriods(const std::array<int, 8>& minutes);
    // The value the keyboard moves (0 to 7).
    int CurrentEdge() const { return m_nCurrent; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The operator moved a start or an end.
    void PeriodsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetValue(int edge, int minutes);
    QRect BarRect() const;
    int MinuteToX(int minutes) const;
    // The edge nearest to x within a few pixels, or -1.
    int EdgeAt(int x) const;
    // Moves an edge by the operator, kept within the day and on its side of its period.
    void MoveEdge(int edge, int minutes);

    std::array<int, 8> m_minutes{};
    bool m_bTopBar = false;
    bool m_bEditable = false;
    int m_nCurrent = 0;
    int m_nDragEdge = -1;
    int m_nDragX = 0;
    int m_nDragStart = 0;
};
