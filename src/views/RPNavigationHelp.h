// The start and help screen of the right pane.

#pragma once

#include <QWidget>

class QGroupBox;

// The start and help screen of the right pane: ten framed areas, each explaining a main function;
// a click on an area runs that function.
class CRPNavigationHelp : public QWidget {
    Q_OBJECT
public:
    explicit CRPNavigationHelp(QWidget* parent = nullptr);

    static constexpr int AREA_COUNT = 10;
    // The frame of an area in hit-test order (0-9).
    QGroupBox* Area(int order) const { return m_areas[order]; }
    // The rectangle of an area in the form.
    QRect AreaRect(int order) const;
    // As large as the areas want, so a new main window opens wide enough for them.
    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QGroupBox* m_areas[AREA_COUNT] = {};
    QWidget* m_pContent = nullptr;
    int m_bMouseDown = 0;
};
