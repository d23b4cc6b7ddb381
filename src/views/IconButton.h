// A large push button with an icon and a caption, drawn the same whether pressed, focused or
// disabled (the menu forms' buttons).

#pragma once

#include <QIcon>
#include <QPushButton>

class CIconButton : public QPushButton {
    Q_OBJECT
public:
    explicit CIconButton(QWidget* parent = nullptr);

    // Stores the icon (by resource number), the caption and the icon's size; shown at the next paint.
    void SetIconAndText(int iconId, const QString& caption, int iconSize);
    int IconId() const { return m_nIconId; }
    int IconSize() const { return m_nIconSize; }
    QString Caption() const { return m_strCaption; }

    // The picture of an icon resource.
    static QIcon LoadIcon(int iconId);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_nIconSize = 0;
    int m_nIconId = 0;
    QString m_strCaption;
};
