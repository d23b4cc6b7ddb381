// The left-hand menu form of the media views (F4): four large buttons, each putting one media view
// into the right pane. A button whose view is not part of the program yet does nothing.

#pragma once

#include <QWidget>

class CIconButton;

class CMenuMedias : public QWidget {
    Q_OBJECT
public:
    explicit CMenuMedias(QWidget* parent = nullptr);

    static constexpr int BUTTON_COUNT = 4;
    CIconButton* Button(int position) const { return m_buttons[position]; }

private:
    void OnButton(int position);

    CIconButton* m_buttons[BUTTON_COUNT] = {};
};
