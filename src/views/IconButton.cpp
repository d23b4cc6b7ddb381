// The menu forms' icon buttons: an icon over its caption in a raised frame, drawn the same whether
// pressed, focused or disabled.

#include "views/IconButton.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

CIconButton::CIconButton(QWidget* parent) : QPushButton(parent) {}

void CIconButton::SetIconAndText(int iconId, const QString& caption, int iconSize) {
    m_nIconId = iconId;
    m_strCaption = caption;
    m_nIconSize = iconSize;
    // The caption is also the button's text for the keyboard and accessibility.
    setText(caption);
    update();
}

QIcon CIconButton::LoadIcon(int iconId) {
    // Standard pictures stand in for the media icons.
    QStyle* style = QApplication::style();
    switch (iconId) {
    case 341: // transmitters
        return style->standardIcon(QStyle::SP_DriveNetIcon);
    case 328: // cards
        return style->standardIcon(QStyle::SP_DriveFDIcon);
    case 353: // entry codes
        return style->standardIcon(QStyle::SP_FileDialogListView);
    case 340: // directory codes
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    default:
        return QIcon();
    }
}

void CIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (m_nIconId != 0 && m_nIconSize > 0) {
        const QIcon icon = LoadIcon(m_nIconId);
        icon.paint(&painter, QRect(4, h / 2 - (m_nIconSize + 4) / 2, m_nIconSize, m_nIconSize));
    }
    // The caption sits on its base line.
    painter.setPen(Qt::black);
    painter.setFont(font());
    painter.drawText(QPoint(m_nIconSize + 10, h / 2 + 5), m_strCaption);
    // Raised frame: white along the left and top, black along the right and bottom.
    painter.setPen(QPen(Qt::white, 2));
    painter.drawPolyline(QPolygon({QPoint(0, h - 1), QPoint(0, 0), QPoint(w - 1, 0)}));
    painter.setPen(QPen(Qt::black, 4));
    painter.drawPolyline(QPolygon({QPoint(w - 1, 0), QPoint(w - 1, h - 1), QPoint(0, h - 1)}));
}
