// The program-wide recordsets that every form, report and programming step shares; they are open
// only while an installation is.

#pragma once

#include "database/SetCards.h"
#include "database/SetDisplayMessages.h"
#include "database/SetEntryCodes.h"
#include "database/SetEventLog.h"
#include "database/SetPhoneEntries.h"
#include "database/SetPhoneEntries2.h"
#include "database/SetTKNetworks.h"
#include "database/SetTarviks2.h"
#include "database/SetTransmitters.h"
#include "database/SetUserGroups.h"
#include "database/SetUsers2.h"
#include "database/SetValidationGroup.h"

class CSetUsers;

// The program-wide recordsets: closed until an installation is opened.
extern CSetTKNetworks g_setTKNetworks;
extern CSetValidationGroup g_setValidationGroup;
extern CSetDisplayMessages g_setDisplayMessages;
extern CSetTarviks2 g_setTarviks2;
extern CSetUsers2 g_setUsers2;
extern CSetUserGroups g_setUserGroups;
extern CSetUserGroups2 g_setUserGroups2;
extern CSetPhoneEntries g_setPhoneEntries;
extern CSetPhoneEntries2 g_setPhoneEntries2;
extern CSetTempPhoneEntries g_setTempPhoneEntries;
extern CSetEntryCodes g_setEntryCodes;
extern CSetCards g_setCards;
extern CSetTransmitters g_setTransmitters;
extern CSetCardBlocks g_setCardBlocks;
extern CSetTransmitterBlocks g_setTransmitterBlocks;
extern CSetEventLog g_setEventLog;

// Opens the thirteen working recordsets on the folder, those not open yet, each at its first
// row, and adds the indexes a file of an earlier version lacks. A database error is shown and
// stops the sequence.
void OpenGlobalRecordsets(const QString& strFolder);
// Whether all thirteen working recordsets are open: an open is complete only then.
bool GlobalRecordsetsOpen();
// Closes the sixteen recordsets that are open and clears their filters and sorts. With bDocument set
// it also closes the document's older cardholder recordset, which the document hands in unless the
// installation failed to open.
void CloseGlobalRecordsets(bool bDocument, CSetUsers* pDocumentUsers = nullptr);
