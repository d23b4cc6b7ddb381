// The tool tips of a form: the form creates one helper, attaches a text to each control in its initial
// update and activates it. While inactive no control shows its tip.

#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class QWidget;

class CToolTipHelper : public QObject {
    Q_OBJECT
public:
    explicit CToolTipHelper(QObject* parent = nullptr);

    // Makes the control a tool of this helper with the text; false for no control.
    bool AddTool(QWidget* control, const QString& text);
    void Activate(bool active);
    bool IsActive() const { return m_bActive; }
    // The text attached to the control, empty when it is not a tool.
    QString GetText(const QWidget* control) const;
    // The time the mouse rests on a control before its tip shows (0: the platform's own delay).
    void SetDelayTime(int milliseconds);
    int GetDelayTime() const { return m_nDelayMs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<const QObject*, QString> m_texts;
    void ShowPending();

    bool m_bActive = false;
    int m_nDelayMs = 0;
    QTimer* m_pDelay;
    QPointer<QWidget> m_pPending;
};
