// The "Button Schedule" page of the global settings form: for each relay A to D, the transmitter
// button that operates it throughout the installation. Save writes the four values into every
// validation group of the document's settings image and into the default-button bytes.

#pragma once

#include <QWidget>

#include <array>

class CCVDoc;
class QComboBox;

class CTabButtonSchedule : public QWidget {
    Q_OBJECT
public:
    explicit CTabButtonSchedule(CCVDoc* doc, QWidget* parent = nullptr);

    // The host's save routine.
    void Save();

    QComboBox* Relay(int channel) const { return m_relays[size_t(channel)]; }

private:
    CCVDoc* m_pDoc;
    std::array<QComboBox*, 4> m_relays{};
    std::array<int, 4> m_anRelay{-1, -1, -1, -1};
};
