// Turns the filter pages' selections (dates, types, doors, cardholders, sources) into the text the
// operator reads and the bound criteria the report runs; the text is never parsed back.

#include "database/EventLogFilter.h"

#include <QMap>
#include <QTime>

namespace {

// Each page function builds its text and its criteria side by side from one selection, and
// JoinEventLogFilter combines the five results with AND. An empty list gives an empty fragment,
// and the join judges emptiness by the text alone, so a fragment must set both forms or neither.
QString JoinOr(const QStringList& terms) {
    return terms.join(QStringLiteral(" OR "));
}

} // namespace

CEventLogFilter CEventLogFilter::AllEvents() {
    return {QStringLiteral("LogID > 0"), Crit("LogID") > 0};
}

// Has no empty case: for no date limit the join needs a default fragment instead. 5 March 2024
// reads as 03/05/24 in the text.
CLogFilterFragment DatesFragment(const QDate& from, const QDate& to) {
    CLogFilterFragment f;
    f.m_strText = QStringLiteral("[Time] BETWEEN #") + from.toString(QStringLiteral("MM/dd/yy")) +
                  QStringLiteral(" 00:00:00# AND #") + to.toString(QStringLiteral("MM/dd/yy")) +
                  QStringLiteral(" 23:59:59#");
    f.m_crit =
        Crit("Time") >= QDateTime(from, QTime(0, 0, 0)) && Crit("Time") <= QDateTime(to, QTime(23, 59, 59));
    return f;
}

CLogFilterFragment TypesFragment(const std::vector<int>& types) {
    CLogFilterFragment f;
    if (types.empty())
        return f;
    QStringList terms;
    for (int type : types)
        terms << QStringLiteral("Type = %1").arg(type);
    f.m_strText = JoinOr(terms);
    f.m_crit = Crit("Type").In(types);
    return f;
}

CLogFilterFragment DoorsFragment(const std::vector<std::pair<int, int>>& doors) {
    CLogFilterFragment f;
    if (doors.empty())
        return f;
    QStringList terms;
    // Per channel, the controllers it is checked on: at most four terms however many doors, where
    // one term per door would pass the engine's expression depth.
    QMap<int, std::vector<int>> nodesByChannel;
    // Doors (5, 1), (6, 1) and (5, 2) give three text terms but two map entries: channel 1 with 5
    // and 6, channel 2 with 5.
    for (const auto& [netNode, channel] : doors) {
        terms << QStringLiteral("(NetNode = %1 AND [Door] = %2)").arg(netNode).arg(channel);
        nodesByChannel[channel].push_back(netNode);
    }
    f.m_strText = JoinOr(terms);
    for (auto it = nodesByChannel.cbegin(); it != nodesByChannel.cend(); ++it) {
        const int channel = it.key();
        // Channel 2 matches Door 2 and 18 (2 | 0x10). The first pass joins onto an empty criteria,
        // so || must then yield its right side alone.
        f.m_crit = f.m_crit || (Crit("Door").In({channel, channel | EVENT_DOOR_DENIED}) &&
                                Crit("NetNode").In(it.value()));
    }
    return f;
}

CLogFilterFragment CardholdersFragment(const std::vector<qint32>& userIds) {
    CLogFilterFragment f;
    if (userIds.empty())
        return f;
    QStringList terms;
    for (qint32 id : userIds)
        terms << QStringLiteral("(UserID = %1)").arg(id);
    f.m_strText = JoinOr(terms);
    f.m_crit = Crit("UserID").In(userIds);
    return f;
}

CLogFilterFragment SourcesFragment(const std::vector<int>& sourceCodes) {
    CLogFilterFragment f;
    if (sourceCodes.empty())
        return f;
    QStringList terms;
    for (int code : sourceCodes)
        terms << QStringLiteral("(UserID = %1)").arg(code);
    f.m_strText = JoinOr(terms);
    f.m_crit = Crit("UserID").In(sourceCodes);
    return f;
}

CEventLogFilter JoinEventLogFilter(const CLogFilterFragment& dates, const CLogFilterFragment& types,
                                   const CLogFilterFragment& doors, const CLogFilterFragment& cardholders,
                                   const CLogFilterFragment& sources) {
    CEventLogFilter filter;
    filter.m_strText = dates.m_strText;
    filter.m_crit = dates.m_crit;
    // The brackets keep a group's OR terms together, since AND binds tighter. Types 4 and 5 after
    // dates add " AND (Type = 4 OR Type = 5)"; without dates the group opens the text.
    auto addGroup = [&filter](const QString& text, const CCriteria& crit) {
        if (text.isEmpty())
            return;
        filter.m_strText +=
            (filter.m_strText.isEmpty() ? QStringLiteral("(") : QStringLiteral(" AND (")) + text + u')';
        filter.m_crit = filter.m_crit && crit;
    };
    addGroup(types.m_strText, types.m_crit);
    addGroup(doors.m_strText, doors.m_crit);
    // Cardholders and sources both test UserID, and a row has only one, so joining them with AND
    // would find nothing. They share one OR group; with both empty, the last branch adds nothing.
    if (!cardholders.IsEmpty() && !sources.IsEmpty())
        addGroup(cardholders.m_strText + QStringLiteral(" OR ") + sources.m_strText,
                 cardholders.m_crit || sources.m_crit);
    else if (!cardholders.IsEmpty())
        addGroup(cardholders.m_strText, cardholders.m_crit);
    else
        addGroup(sources.m_strText, sources.m_crit);
    return filter;
}
