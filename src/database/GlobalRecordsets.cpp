// The program-wide recordsets, opened on an installation's folder in a fixed order and closed with
// it; an open counts only when every working recordset is open.

#include "database/GlobalRecordsets.h"

#include "database/NewInstallationDatabases.h"
#include "database/SetUsers.h"
#include "platform/MessageBox.h"

#include <array>

CSetTKNetworks g_setTKNetworks;
CSetValidationGroup g_setValidationGroup;
CSetDisplayMessages g_setDisplayMessages;
CSetTarviks2 g_setTarviks2;
CSetUsers2 g_setUsers2;
CSetUserGroups g_setUserGroups;
CSetUserGroups2 g_setUserGroups2;
CSetPhoneEntries g_setPhoneEntries;
CSetPhoneEntries2 g_setPhoneEntries2;
CSetTempPhoneEntries g_setTempPhoneEntries;
CSetEntryCodes g_setEntryCodes;
CSetCards g_setCards;
CSetTransmitters g_setTransmitters;
CSetCardBlocks g_setCardBlocks;
CSetTransmitterBlocks g_setTransmitterBlocks;
CSetEventLog g_setEventLog;

namespace {
// The working recordsets, in the order they are opened.
std::array<CRecordset*, 13> WorkingRecordsets() {
    return {
        &g_setDisplayMessages, &g_setValidationGroup, &g_setTarviks2,          &g_setTransmitters,
        &g_setPhoneEntries2,   &g_setTKNetworks,      &g_setEntryCodes,        &g_setUsers2,
        &g_setCards,           &g_setCardBlocks,      &g_setTransmitterBlocks, &g_setUserGroups2,
        &g_setEventLog,
    };
}
} // namespace

void OpenGlobalRecordsets(const QString& strFolder) {
    try {
        for (CRecordset* set : WorkingRecordsets()) {
            if (set->IsOpen())
                continue;
            set->m_strFolder = strFolder;
            // Opening reads the keys; the event log reads its own when first walked.
            set->Open();
            try {
                EnsureDatabaseIndexes(*set);
            } catch (const CDatabaseException&) {
                // A file that cannot take an index (read only) still opens: only searches are slower.
            }
        }
    } catch (const CDatabaseException& e) {
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
    }
}

bool GlobalRecordsetsOpen() {
    for (const CRecordset* set : WorkingRecordsets()) {
        if (!set->IsOpen())
            return false;
    }
    return true;
}

void CloseGlobalRecordsets(bool bDocument, CSetUsers* pDocumentUsers) {
    CRecordset* const order[] = {
        &g_setValidationGroup, &g_setDisplayMessages, &g_setTKNetworks,    &g_setEntryCodes,
        &g_setCards,           &g_setCardBlocks,      &g_setTransmitters,  &g_setTransmitterBlocks,
        &g_setEventLog,        &g_setTarviks2,        &g_setUserGroups,    &g_setUsers2,
        &g_setUserGroups2,     &g_setPhoneEntries,    &g_setPhoneEntries2, &g_setTempPhoneEntries,
    };
    try {
        // Closing the last recordset of a file closes its database. The filter and sort a view left
        // belong to this installation: the next one opens without them.
        for (CRecordset* set : order) {
            if (set->IsOpen())
                set->Close();
            set->m_strFilter = CCriteria();
            set->m_strSort = CSortSpec();
        }
        if (bDocument && pDocumentUsers && pDocumentUsers->IsOpen())
            pDocumentUsers->Close();
    } catch (const CDatabaseException& e) {
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
    }
}
