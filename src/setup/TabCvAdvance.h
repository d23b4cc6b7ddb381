// The Advanced page of the program setup: the last resort when programming the installation fails.

#pragma once

#include <QWidget>

class CCVDoc;

// The "Advanced" page of the program setup (administrators only): clearing the queue of commands
// waiting for the networks, which makes the next programming send every controller's whole image.
class CTabCvAdvance : public QWidget {
    Q_OBJECT
public:
    explicit CTabCvAdvance(CCVDoc* doc, QWidget* parent = nullptr);

    void OnClearQueue();

private:
    CCVDoc* m_pDoc;
};
