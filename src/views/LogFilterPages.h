// The five filter pages of the event-log menu. Each turns its selection into one part of the report
// filter (CLogFilterFragment) when its data exchange runs; all but the Sources page keep their
// selection when the menu closes.

#pragma once

#include "database/EventLogFilter.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QDateEdit;
class QListWidget;

// Common to the pages: the fragment, rebuilt by the saving data exchange.
class CLogFilterPage : public QWidget {
    Q_OBJECT
public:
    explicit CLogFilterPage(QWidget* parent) : QWidget(parent) {}

    virtual void UpdateData() = 0;
    // The selection is kept (where the page keeps one) when the menu closes.
    virtual void OnClose() {}
    virtual void OnUncheckAll() {}

    CLogFilterFragment m_strFilter;
};

class CLogFilterDates : public CLogFilterPage {
    Q_OBJECT
public:
    explicit CLogFilterDates(QWidget* parent = nullptr);
    void UpdateData() override;
    void OnClose() override;

    QCheckBox* m_wndAllDates;
    QDateEdit* m_wndFrom;
    QDateEdit* m_wndTo;

private:
    void OnAllDates();
};

class CLogFilterTypes : public CLogFilterPage {
    Q_OBJECT
public:
    explicit CLogFilterTypes(QWidget* parent = nullptr);
    void UpdateData() override;
    void OnClose() override;
    void OnUncheckAll() override;

    QListWidget* m_wndList;
};

class CLogFilterDoors : public CLogFilterPage {
    Q_OBJECT
public:
    explicit CLogFilterDoors(QWidget* parent = nullptr);
    void UpdateData() override;
    void OnClose() override;
    void OnUncheckAll() override;

    QListWidget* m_wndList;
};

class CLogFilterCardholders : public CLogFilterPage {
    Q_OBJECT
public:
    explicit CLogFilterCardholders(QWidget* parent = nullptr);
    void UpdateData() override;
    void OnClose() override;
    void OnUncheckAll() override;

    QListWidget* m_wndList;
};

class CLogFilterSources : public CLogFilterPage {
    Q_OBJECT
public:
    explicit CLogFilterSources(QWidget* parent = nullptr);
    void UpdateData() override;
    void OnUncheckAll() override;

    std::vector<QCheckBox*> m_boxes;
};
