// The event-log report filter in its two forms, made from the same page selections: the text the
// operator's filter reads as (kept for display) and the criteria the report runs. The text's dates
// carry two-digit years and are never parsed back; the criteria bind full date-times.

#pragma once

#include "database/Criteria.h"

#include <QDate>
#include <QString>
#include <utility>
#include <vector>

// One page's part of the filter; both forms are empty when the page selects nothing.
struct CLogFilterFragment {
    QString m_strText;
    CCriteria m_crit;

    bool IsEmpty() const { return m_strText.isEmpty(); }
};

// The whole filter: "LogID > 0" selects every row.
struct CEventLogFilter {
    QString m_strText;
    CCriteria m_crit;

    bool IsEmpty() const { return m_strText.isEmpty(); }
    static CEventLogFilter AllEvents();
};

// Bit 0x10 of the Door byte marks an access that was denied at that door.
constexpr int EVENT_DOOR_DENIED = 0x10;

// From at the start of its day to To at the end of its day, both included.
CLogFilterFragment DatesFragment(const QDate& from, const QDate& to);
// The checked event types, in the page's row order.
CLogFilterFragment TypesFragment(const std::vector<int>& types);
// The checked doors as (NetNode byte, channel 1-4), in the page's row order. A door matches its
// granted and its denied rows.
CLogFilterFragment DoorsFragment(const std::vector<std::pair<int, int>>& doors);
// The checked cardholders' UserIDs, in the page's row order.
CLogFilterFragment CardholdersFragment(const std::vector<qint32>& userIds);
// The checked sources as negative UserIDs -1 to -6, in the page's order.
CLogFilterFragment SourcesFragment(const std::vector<int>& sourceCodes);

// Joins the five fragments: the dates bare, then types, doors and the people (cardholders or
// sources) as groups. Empty when every fragment is empty.
CEventLogFilter JoinEventLogFilter(const CLogFilterFragment& dates, const CLogFilterFragment& types,
                                   const CLogFilterFragment& doors, const CLogFilterFragment& cardholders,
                                   const CLogFilterFragment& sources);
