// The period bar: one day with four coloured periods, their starts and ends in minutes, moved by
// mouse or keys. Values are kept as given, so what the document wrote reads back unchanged.

#include "views/TZ.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <utility>

namespace {

constexpr int kBarHeight = 20;
constexpr int kScaleHeight = 16;
constexpr int kMargin = 4;
constexpr int kGrab = 4;

const QColor kBackground(192, 192, 192);
const QColor kPeriodColors[4] = {QColor(0, 0, 255), QColor(0, 128, 0), QColor(255, 255, 0),
                                 QColor(255, 0, 0)};

} // namespace

CTZ::CTZ(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CTZ::SetValue(int edge, int minutes) {
    // Values are kept as given, so what the document wrote reads back unchanged.
    m_minutes[size_t(edge)] = minutes;
    update();
}

void CTZ::SetPeriods(const std::array<int, 8>& minutes) {
    m_minutes = minutes;
    update();
}

void CTZ::SetTopBar(bool top) {
    m_bTopBar = top;
    updateGeometry();
    update();
}

void CTZ::SetEditable(bool editable) {
    m_bEditable = editable;
    m_nDragEdge = -1;
    update();
}

QSize CTZ::sizeHint() const {
    return QSize(300, minimumSizeHint().height());
}

QSize CTZ::minimumSizeHint() const {
    return QSize(96 + 2 * kMargin, kBarHeight + 2 * kMargin + (m_bTopBar ? kScaleHeight : 0));
}

QRect CTZ::BarRect() const {
    const int top = kMargin + (m_bTopBar ? kScaleHeight : 0);
    return QRect(kMargin, top, qMax(1, width() - 2 * kMargin), kBarHeight);
}

int CTZ::MinuteToX(int minutes) const {
    const QRect bar = BarRect();
    const int m = qBound(0, minutes, MINUTES_PER_DAY);
    return bar.left() + int(std::lround(double(m) * bar.width() / MINUTES_PER_DAY));
}

void CTZ::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect bar = BarRect();
    painter.fillRect(bar, kBackground);
    for (int p = 0; p < 4; ++p) {
        int start = MinuteToX(m_minutes[size_t(2 * p)]);
        int end = MinuteToX(m_minutes[size_t(2 * p + 1)]);
        // A start at 24:00 with an end at 00:00 is the whole day (a group without time zones).
        if (m_minutes[size_t(2 * p)] == MINUTES_PER_DAY && m_minutes[size_t(2 * p + 1)] == 0)
            std::swap(start, end);
        if (end > start)
            painter.fillRect(QRect(start, bar.top() + 2, end - start, bar.height() - 4), kPeriodColors[p]);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    // Hour ticks; the top bar labels every third hour.
    for (int h = 0; h <= 24; ++h) {
        const int x = MinuteToX(h * 60);
        const int tick = h % 6 == 0 ? 6 : 3;
        painter.drawLine(x, bar.bottom(), x, bar.bottom() - tick);
        if (m_bTopBar && h % 3 == 0) {
            const QString label = QString::number(h);
            const int w = fontMetrics().horizontalAdvance(label);
            // The labels at either end stay inside the bar's width.
            const int left = qBound(0, x - w / 2 - 1, width() - w - 2);
            painter.drawText(QRect(left, kMargin, w + 2, kScaleHeight), Qt::AlignCenter, label);
        }
    }
    if (m_bEditable && hasFocus()) {
        const int x = MinuteToX(m_minutes[size_t(m_nCurrent)]);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawLine(x, bar.top() - 2, x, bar.bottom() + 2);
    }
}

int CTZ::EdgeAt(int x) const {
    int best = -1;
    int bestDistance = kGrab + 1;
    for (int e = 0; e < 8; ++e) {
        const int distance = std::abs(MinuteToX(m_minutes[size_t(e)]) - x);
        if (distance < bestDistance) {
            best = e;
            bestDistance = distance;
        }
    }
    return best;
}

void CTZ::MoveEdge(int edge, int minutes) {
    const int pair = edge ^ 1;
    int value = qBound(0, minutes, MINUTES_PER_DAY);
    // A start stays at or before its end, an end at or after its start.
    if (edge % 2 == 0)
        value = qMin(value, qBound(0, m_minutes[size_t(pair)], MINUTES_PER_DAY));
    else
        value = qMax(value, qBound(0, m_minutes[size_t(pair)], MINUTES_PER_DAY));
    if (value == m_minutes[size_t(edge)])
        return;
    m_minutes[size_t(edge)] = value;
    update();
    emit PeriodsChanged();
}

void CTZ::mousePressEvent(QMouseEvent* event) {
    if (!m_bEditable || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int x = event->position().toPoint().x();
    m_nDragEdge = EdgeAt(x);
    if (m_nDragEdge >= 0) {
        m_nCurrent = m_nDragEdge;
        m_nDragX = x;
        m_nDragStart = m_minutes[size_t(m_nDragEdge)];
        update();
    }
}

void CTZ::mouseMoveEvent(QMouseEvent* event) {
    if (m_nDragEdge < 0)
        return;
    const int dx = event->position().toPoint().x() - m_nDragX;
    // Relative to the press, so a drag back to where it began leaves the value as it was.
    const int delta = int(std::lround(double(dx) * MINUTES_PER_DAY / BarRect().width()));
    if (delta == 0) {
        if (m_minutes[size_t(m_nDragEdge)] != m_nDragStart) {
            m_minutes[size_t(m_nDragEdge)] = m_nDragStart;
            update();
            emit PeriodsChanged();
        }
        return;
    }
    MoveEdge(m_nDragEdge, m_nDragStart + delta);
}

void CTZ::mouseReleaseEvent(QMouseEvent* event) {
    if (m_nDragEdge >= 0 && event->button() == Qt::LeftButton) {
        m_nDragEdge = -1;
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CTZ::keyPressEvent(QKeyEvent* event) {
    if (!m_bEditable) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int step = (event->modifiers() & Qt::ShiftModifier) ? 1 : 15;
    switch (event->key()) {
    case Qt::Key_Up:
        m_nCurrent = (m_nCurrent + 7) % 8;
        update();
        break;
    case Qt::Key_Down:
        m_nCurrent = (m_nCurrent + 1) % 8;
        update();
        break;
    case Qt::Key_Left:
        MoveEdge(m_nCurrent, m_minutes[size_t(m_nCurrent)] - step);
        break;
    case Qt::Key_Right:
        MoveEdge(m_nCurrent, m_minutes[size_t(m_nCurrent)] + step);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}
