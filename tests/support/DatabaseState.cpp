// The database layer's program-wide state that is put back before each test and compared after it.
#include "database/EventHost.h"
#include "database/GlobalRecordsets.h"
#include "support/ProgramStateCheck.h"

#include <vector>

namespace {

// The program-wide recordsets, in the order they are closed.
std::vector<CRecordset*> Recordsets() {
    return {
        &g_setTKNetworks,    &g_setValidationGroup,  &g_setDisplayMessages,   &g_setTarviks2,
        &g_setUsers2,        &g_setUserGroups,       &g_setUserGroups2,       &g_setPhoneEntries,
        &g_setPhoneEntries2, &g_setTempPhoneEntries, &g_setEntryCodes,        &g_setCards,
        &g_setTransmitters,  &g_setCardBlocks,       &g_setTransmitterBlocks, &g_setEventLog,
    };
}

// Each program-wide recordset: open on its folder or closed, its filter and sort. The folder a closed
// one keeps is named again by whoever opens it.
QString RecordsetsText() {
    QStringList texts;
    for (const CRecordset* set : Recordsets())
        texts << QStringLiteral("%1 [%2] [%3]")
                     .arg(set->IsOpen() ? QStringLiteral("open on ") + set->m_strFolder
                                        : QStringLiteral("closed"),
                          set->m_strFilter.Sql(), set->m_strSort.Sql());
    return texts.join(u'\n');
}

void CloseRecordsets() {
    CloseGlobalRecordsets(false);
    for (CRecordset* set : Recordsets())
        set->m_strFolder.clear();
}

} // namespace

void AddDatabaseState(ProgramStateTable& table) {
    AddPlatformState(table);
    table.push_back(HostSlotValue<CHostSlot<IEventHost>>("IEventHost"));
    table.push_back({"the program-wide recordsets", RecordsetsText, CloseRecordsets});
}
