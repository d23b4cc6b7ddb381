// The rows of the list reports (media, directory, cardholders, event log), read from the open
// installation's tables. Each report hands its rows, in order, to a sink; the view only shows them.
// A database error is reported here and ends the report with the rows handed so far.

#pragma once

#include <QString>

#include <array>
#include <functional>

class CCVDoc;

// The texts of one list row, one per column position 0-6.
using CListRowTexts = std::array<QString, 7>;
// Takes the rows of a report one by one.
using CListRowSink = std::function<void(const CListRowTexts&)>;

// The media blocks, numbered from 1 in the recordset's order.
void ListTransmitterBlocks(const CListRowSink& add);
void ListCardBlocks(const CListRowSink& add);
// Every medium by number; free numbers without a holder are gathered into ranges.
void ListAllTransmitters(const CListRowSink& add);
void ListAllCards(const CListRowSink& add);

enum class EEntryCodeOrder { Key, CodeText };
// The entry codes not deleted, in key order or in the order of their texts.
void ListEntryCodes(EEntryCodeOrder order, const CListRowSink& add);
// The telephone directory's used slots in the recordset's order.
void ListDirectoryCodes(CCVDoc& doc, const CListRowSink& add);
// The cardholders by name, each over several rows, with their media when asked.
void ListCardholders(CCVDoc& doc, bool withMedia, const CListRowSink& add);
// The cardholders of each cardholder set, by number.
void ListCardholderIndex(const CListRowSink& add);

// The order a list report's column heading asks for, set on the shared recordsets.
void SortListReportColumn(int column, bool entryCodes);

// The database file of the document's chosen event log; empty (after a message) when the name is
// no log.
QString EventLogPath(CCVDoc& doc);
// The rows of the chosen event log that satisfy the document's filter, in the recordset's order,
// read in one pass. After each record read (shown or not), `record` gets the number read before it
// and answers false to stop. Answers the number of records read, or -1 when the log could not be
// read (after its message).
int ListEventLog(CCVDoc& doc, const CListRowSink& add, const std::function<bool(int)>& record);
