// The document's accessors of the installation-wide and controller settings the setup forms edit:
// each reads or writes an image header or a table row, and a change marks data to program.

#include "application/CVDoc.h"
#include "application/DirectoryCodes.h"

#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "memory_image/TKConstants.h"
#include "platform/Codec1252.h"
#include "platform/MessageBox.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <new>

namespace {

// As the program-wide MarkDataChanged, for this document.
void DocMarkDataChanged(CCVDoc& doc) {
    DataChangedHost().MarkDataChanged(doc);
}

// "HH:MM" from 00:00 to 23:59 in minutes after midnight; -1 for anything else.
int MinutesOf(const QString& text) {
    // Two digits are needed on both sides: "09:30" passes, "9:30" and "24:00" do not.
    static const QRegularExpression form(QStringLiteral("^([01][0-9]|2[0-3]):([0-5][0-9])$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return -1;
    const auto digit = [&](int i) { return text[i].unicode() - u'0'; };
    // Place 2 is the colon and is skipped. "17:45" gives 600 + 420 + 40 + 5 = 1065.
    return 600 * digit(0) + 60 * digit(1) + 10 * digit(3) + digit(4);
}

// Calls visit(n) on the validation-group rows in order, n counting from 0, one row per group at most.
template <class Visit>
void ForEachGroupRow(CSetValidationGroup& set, Visit visit) {
    if (set.IsBOF() && set.IsEOF())
        return;
    int n = 0;
    // Callers use n as an index into m_astrValidationGroupName, so rows beyond the group count
    // must not be visited. During visit the row is the current one and may be edited.
    for (set.MoveFirst(); !set.IsEOF() && n < TK_VALIDATION_GROUP_COUNT; set.MoveNext(), ++n)
        visit(n);
}
} // namespace

// Points straight into the settings header in memory: a write through it changes the header at
// once, but the file only when the header is saved. Callers must check for null, the answer to a
// group out of range.
uint8_t* CCVDoc::GroupRow(int group) {
    if (group < 0 || group >= TK_VALIDATION_GROUP_COUNT)
        return nullptr;
    return &m_globalSettings.m_header[size_t(TK_OFS_VALIDATION_GROUPS + TK_VALIDATION_GROUP_SIZE * group)];
}

// Works like GroupRow, for the time zone rows of the same header.
uint8_t* CCVDoc::ZoneRow(int zone) {
    if (zone < 0 || zone >= TK_TIME_ZONE_COUNT)
        return nullptr;
    return &m_globalSettings.m_header[size_t(TK_OFS_TIME_ZONES + TK_TIME_ZONE_SIZE * zone)];
}

// Changes the name in memory only. The table row gets it in ConfirmSettingsChanges or
// SaveValidationGroupNames.
QString CCVDoc::GetSetValidationGroupName(int group, bool bGet, const QString& name) {
    if (group < 0 || group >= TK_VALIDATION_GROUP_COUNT)
        return QString();
    if (!bGet)
        m_astrValidationGroupName[size_t(group)] = name;
    return m_astrValidationGroupName[size_t(group)];
}

// The value sits in the top two bits of byte 5, and the six lower bits are kept. With 0x2A in the
// byte, setting 2 gives 0xAA, which reads back as 2. A set also returns the stored value.
int CCVDoc::GetSetVGroupAntiPassback(int group, bool bGet, int value) {
    uint8_t* row = GroupRow(group);
    if (!row)
        return 0;
    if (!bGet)
        row[5] = uint8_t((row[5] & 0x3F) | ((value & 0x03) << 6));
    return row[5] >> 6;
}

// Uses the low half of byte 0 and keeps the high half: 0x73 set to 5 becomes 0x75.
int CCVDoc::GetSetVGroupDoorSchedule(int group, bool bGet, int value) {
    uint8_t* row = GroupRow(group);
    if (!row)
        return 0;
    if (!bGet)
        row[0] = uint8_t((row[0] & 0xF0) | (value & 0x0F));
    return row[0] & 0x0F;
}

// The four time zones of a group are bytes 1 to 4, between the schedule in byte 0 and the
// anti-passback bits in byte 5.
int CCVDoc::GetSetVGroupTimeZone(int group, int index, bool bGet, int zone) {
    uint8_t* row = GroupRow(group);
    if (!row || index < 0 || index > 3)
        return 0;
    if (!bGet)
        row[1 + index] = uint8_t(zone);
    return row[1 + index];
}

// Byte 1 of the zone holds one bit for each day index from 0 to 7; index 3 is 0x08. Setting one
// leaves the others alone.
int CCVDoc::GetSetTimeZoneDay(int zone, int day, bool bGet, int on) {
    uint8_t* row = ZoneRow(zone);
    if (!row || day < 0 || day > 7)
        return 0;
    const uint8_t bit = uint8_t(1u << day);
    if (!bGet)
        row[1] = on ? uint8_t(row[1] | bit) : uint8_t(row[1] & ~bit);
    return (row[1] & bit) ? 1 : 0;
}

// Moves the eight times of a zone between the header and minutes after midnight, in the direction
// toControl tells. The returned copy is the row after the move, or all zeros for a zone out of
// range.
CCVDoc::TimeZoneRow CCVDoc::TimeZoneToControl(std::array<int, 8>& minutes, int zone, bool toControl) {
    TimeZoneRow copy{};
    uint8_t* row = ZoneRow(zone);
    if (!row)
        return copy;
    for (int i = 0; i < 8; ++i) {
        uint8_t* time = row + 4 + 2 * i; // hour, minute
        if (toControl) {
            minutes[size_t(i)] = time[0] * 60 + time[1];
        } else {
            // 1440 is allowed and is stored as hour 24, minute 0; larger values end there and
            // negative ones become 0. 1065 is stored as 17 and 45.
            const int v = std::clamp(minutes[size_t(i)], 0, 24 * 60);
            time[0] = uint8_t(v / 60);
            time[1] = uint8_t(v % 60);
        }
    }
    std::memcpy(copy.data(), row, copy.size());
    return copy;
}

// Answers 1 for equal rows, the reverse of what memcmp gives. Both pointers must lead to a full
// time zone row.
int CCVDoc::CompareTimeZones(const uint8_t* a, const uint8_t* b) {
    return std::memcmp(a, b, TK_TIME_ZONE_SIZE) == 0 ? 1 : 0;
}

// Four channels share two bytes: 1 and 2 are the high and low half of byte 6, 3 and 4 those of
// byte 7. With a bad group or channel, *value is left untouched.
void CCVDoc::GetSetButtonSchedule(int channel, int* value, int group, bool bGet) {
    uint8_t* row = GroupRow(group);
    if (!row || channel < 1 || channel > 4)
        return;
    uint8_t& byte = row[channel <= 2 ? 6 : 7];
    const bool high = channel % 2 == 1;
    if (bGet) {
        *value = high ? byte >> 4 : byte & 0x0F;
        return;
    }
    const uint8_t nibble = uint8_t(*value & 0x0F);
    // Only the half of this channel is replaced, as the other half belongs to its neighbour.
    byte = high ? uint8_t((byte & 0x0F) | (nibble << 4)) : uint8_t((byte & 0xF0) | nibble);
    // A set also stores the value in the default buttons, which have one byte for each channel and
    // none for each group. It goes in as a whole byte here, not as a half.
    m_globalSettings.m_header[size_t(TK_OFS_DEFAULT_BUTTONS + channel - 1)] = uint8_t(*value);
}

// A read answers 1 for a slot in use and 0 for a free one, where *id and *facility stay unchanged
// and the name is emptied. A write answers 0 in every case, so its result says nothing about
// success.
int CCVDoc::GetSetBrightfobTransmitter(int* id, int* facility, QString* name, int slot, bool bGet) {
    if (slot < 0 || slot >= TK_BRIGHTFOB_COUNT)
        return 0;
    uint8_t record[TK_TRANSMITTER_SIZE] = {};
    if (!bGet) {
        // Id 0 stands for no transmitter: the record stays all zeros, which frees the slot.
        if (*id != 0) {
            // The name is cut after the conversion, so the limit counts bytes of the record.
            const QByteArray text = ToCp1252(*name).left(TK_TRANSMITTER_SIZE - TK_TRANSMITTER_NAME);
            // Bit 0x80 marks a slot in use and 0x10 a slot with a name; the low half is the
            // facility. Facility 5 with a name gives 0x95.
            record[0] = uint8_t(0x80 | (text.isEmpty() ? 0 : 0x10) | (*facility & 0x0F));
            // The id is kept in two bytes, high byte first: 0x1234 becomes 0x12 and 0x34. Only its
            // low 16 bits are stored.
            record[1] = uint8_t(*id >> 8);
            record[2] = uint8_t(*id);
            std::memcpy(record + TK_TRANSMITTER_NAME, text.constData(), size_t(text.size()));
        }
        m_globalSettings.GetSetBrightfobTransmitter(record, slot, false);
        return 0;
    }
    m_globalSettings.GetSetBrightfobTransmitter(record, slot, true);
    name->clear();
    if (!(record[0] & 0x80))
        return 0;
    if (record[0] & 0x10) {
        // A name that fills its field has no ending zero, so the search for the end must stop at
        // the field's size.
        const char* text = reinterpret_cast<const char*>(record + TK_TRANSMITTER_NAME);
        *name = FromCp1252(QByteArray(text, int(qstrnlen(text, TK_TRANSMITTER_SIZE - TK_TRANSMITTER_NAME))));
    }
    *facility = record[0] & 0x0F;
    *id = record[1] << 8 | record[2];
    return 1;
}

// The record holds the month first and then the day, the other way round from the arguments. The
// answer is 0 only for an entry out of range.
int CCVDoc::GetSetHoliday(int* day, int* month, int entry, bool bGet) {
    if (entry < 0 || entry >= TK_HOLIDAY_COUNT)
        return 0;
    uint8_t record[2] = {};
    if (bGet) {
        m_globalSettings.GetSetHoliday(record, entry, true);
        *month = record[0];
        *day = record[1];
    } else {
        record[0] = uint8_t(*month);
        record[1] = uint8_t(*day);
        m_globalSettings.GetSetHoliday(record, entry, false);
    }
    return 1;
}

// The year has two digits and is stored shifted, so that 90 to 99 become 0 to 9 and 0 upwards
// starts at 10. 95 is stored as 5, and 24 as 34; reading turns them back.
int CCVDoc::GetSetExpiringHoliday(int* day, int* month, int* year, int entry, bool bGet) {
    if (entry < 0 || entry >= TK_HOLIDAY_COUNT)
        return 0;
    uint8_t record[3] = {};
    if (bGet) {
        m_globalSettings.GetSetExpiringHoliday(record, entry, true);
        // Three zeros mean no holiday. Without this test the year would be read as 90.
        if (record[0] == 0 && record[1] == 0 && record[2] == 0) {
            *month = *day = *year = 0;
        } else {
            *month = record[0];
            *day = record[1];
            *year = record[2] < 10 ? record[2] + 90 : record[2] - 10;
        }
        return 1;
    }
    // An empty date must skip the year's shift, which would store 10 and make the entry look used.
    if (!(*day == 0 && *month == 0 && *year == 0)) {
        record[0] = uint8_t(*month);
        record[1] = uint8_t(*day);
        record[2] = uint8_t(*year >= 90 ? *year - 90 : *year + 10);
    }
    m_globalSettings.GetSetExpiringHoliday(record, entry, false);
    return 1;
}

// Times are text to the caller and minutes after midnight in the header: 1065 is shown as 17:45.
bool CCVDoc::GetSetDownlightTimes(QString* start, QString* stop, bool bGet) {
    uint16_t on = 0, off = 0;
    if (bGet) {
        m_globalSettings.GetSetDownlightTime(&on, &off, true);
        *start = QString::asprintf("%.2d:%.2d", on / 60, on % 60);
        *stop = QString::asprintf("%.2d:%.2d", off / 60, off % 60);
        return true;
    }
    const int startMinutes = MinutesOf(*start);
    const int stopMinutes = MinutesOf(*stop);
    // Both times are checked before either is stored, so one bad text leaves the old pair whole.
    if (startMinutes < 0 || stopMinutes < 0)
        return false;
    on = uint16_t(startMinutes);
    off = uint16_t(stopMinutes);
    m_globalSettings.GetSetDownlightTime(&on, &off, false);
    return true;
}

// Answers true if something was accepted, which LoadSaveGlobalSettings takes as the sign to mark
// data to program. The header's settings are asked about first, then the group names; without bAsk
// all changes are accepted silently.
bool CCVDoc::ConfirmSettingsChanges(bool bAsk) {
    bool result = m_globalSettings.ConfirmChanges(bAsk) != 0;
    CSetValidationGroup& set = g_setValidationGroup;
    ForEachGroupRow(set, [&](int n) {
        QString& name = m_astrValidationGroupName[size_t(n)];
        if (set.m_Name == name)
            return;
        if (!bAsk || AfxMessageBox(QString::asprintf(
                                       "The name for validation group %d has changed\nSave the changes?", n),
                                   MB_YESNO | MB_ICONQUESTION) == IDYES) {
            set.Edit();
            set.m_Name = name;
            set.Update();
            result = true;
        } else {
            // No keeps the name saved last, as it does for every other setting.
            name = set.m_Name;
        }
    });
    return result;
}

// A failed header write does not stop the names from being saved; it only shows in the answer.
bool CCVDoc::SaveValidationGroupNames() {
    // A header that did not change is not written: nothing to report for a file that cannot be.
    // SaveHeader has said which file it could not write.
    const bool saved = !m_globalSettings.HeaderChanged(0, TK_HEADER_SIZE) || m_globalSettings.SaveHeader();
    CSetValidationGroup& set = g_setValidationGroup;
    ForEachGroupRow(set, [&](int n) {
        const QString& name = m_astrValidationGroupName[size_t(n)];
        if (set.m_Name != name) {
            set.Edit();
            set.m_Name = name;
            set.Update();
        }
    });
    return saved;
}

// One method for both directions; ask matters only when saving. After a failed open it refuses
// both, so nothing is written for an installation that is only half open.
bool CCVDoc::LoadSaveGlobalSettings(bool load, bool ask) {
    if (m_bOpenFailed)
        return false;
    try {
        if (load) {
            const QString path = BuildPath(PATH_TARVIKS, QStringLiteral("GlobalSettings.dat"));
            if (!m_globalSettings.OpenImage(path, false, 0, 0, nullptr)) {
                AfxMessageBox(QString::asprintf("%s%s\n\n%s", "Cannot locate ", qUtf8Printable(path),
                                                "Exit Corvane and check your installation."),
                              MB_ICONEXCLAMATION);
                return false;
            }
            // Groups without a row would otherwise keep the names of the installation opened
            // before.
            for (QString& name : m_astrValidationGroupName)
                name.clear();
            CSetValidationGroup& set = g_setValidationGroup;
            ForEachGroupRow(set, [&](int n) { m_astrValidationGroupName[size_t(n)] = set.m_Name; });
            return true;
        }
        // Never write a header that was not loaded: it would wipe the file.
        if (m_globalSettings.m_memorySize == 0)
            return false;
        // Changes are confirmed before the save below, so a refused one has been taken back by the
        // time the file is written.
        if (ConfirmSettingsChanges(ask))
            DocMarkDataChanged(*this);
        if (!SaveValidationGroupNames())
            return false;
    } catch (const std::bad_alloc&) {
        ReportGuardedMemoryError();
    } catch (const CDatabaseException& e) {
        ReportGuardedDatabaseError(e);
    }
    return true;
}

// OpenInstallation also hands this to the directory tables as their source for the size.
int CCVDoc::GetDirectorySize() {
    return g_setPhoneEntries2.GetEntryCount();
}

// Grows or shrinks the directory to n rows at its end and adjusts the used pages by the whole
// directory pages gained or lost. The rows are changed inside one transaction.
int CCVDoc::SetDirectorySize(int n) {
    DocMarkDataChanged(*this);
    CSetPhoneEntries2& set = g_setPhoneEntries2;
    try {
        // Rows go from the end of the table, whatever sort a report left on the recordset.
        DirectoryCodes::UseTableOrder();
        const int rows = set.GetEntryCount();
        CTransaction transaction(set);
        if (rows > n) {
            const int excess = rows - n;
            set.MoveLast();
            // A deleted row can no longer be worked on, so the walk steps back to the one before
            // it each time.
            for (int i = 0; i < excess; ++i) {
                set.Delete();
                set.MovePrev();
            }
            set.Requery();
            // Whole pages only: an excess smaller than one page's entries gives back none.
            AddUsedPages(-(excess / TK_DIRECTORY_ENTRIES_PER_PAGE));
        } else if (rows < n) {
            const int missing = n - rows;
            AddUsedPages(missing / TK_DIRECTORY_ENTRIES_PER_PAGE);
            for (int i = 0; i < missing; ++i) {
                set.AddNew();
                // Codes count from 0 and continue the existing ones: growing from 100 to 103 rows
                // adds 100, 101 and 102.
                set.m_DirectoryCode = rows + i;
                set.Update();
            }
            set.Requery();
        }
        transaction.Commit();
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    DocMarkDataChanged(*this);
    // Counted anew, so after a database error the caller learns the real size and not the one it
    // asked for.
    return set.GetEntryCount();
}

bool CCVDoc::GetSetDisplayMessage(QString* text, int index, bool bGet) {
    return bGet ? g_setDisplayMessages.GetDisplayMessage(*text, index)
                : g_setDisplayMessages.SetDisplayMessage(*text, index);
}

// The smallest module sets the limit: 120 pages with 90 used leave 30. With 80 pages, or the -1 of
// an unknown size, the answer is 0 and not a negative number.
int CCVDoc::GetFreePages() const {
    return std::max(0, m_nSmallestEE - m_nUsedPages);
}

// Besides answering, it makes the selected controller the current row of the shared recordset. The
// accessors below read and write that row, so they must call this first, as other code may have
// moved it.
bool CCVDoc::FindCurrentController() {
    return g_setTarviks2.IsOpen() && g_setTarviks2.FindTarvikID(m_nCurrentTarvikID);
}

// The id is kept even if the row or the image is not found; the accessors then look for that same
// id.
int CCVDoc::SelectController(long tarvikID) {
    m_nCurrentTarvikID = tarvikID;
    if (!FindCurrentController())
        return 0;
    const QString name = g_setTarviks2.GetFileName();
    if (name.isEmpty())
        return 0;
    // The image's header stays loaded in m_nodeSettings after its file is closed.
    const bool loaded = m_nodeSettings.OpenImage(BuildPath(PATH_TARVIKS, name), false, 0, 0, nullptr);
    if (m_nodeSettings.m_file.isOpen())
        m_nodeSettings.m_file.close();
    return loaded ? 1 : 0;
}

// Without a current controller, result keeps what the caller put in.
void CCVDoc::GetRelayName(QString& result, int channel, bool prefix) {
    if (FindCurrentController())
        result = g_setTarviks2.GetRelayLabel(channel, prefix);
}

namespace {
// Writes one change into the current row; a database error is reported and answers 0.
template <class Change>
int UpdateRow(CRecordset& set, Change change) {
    try {
        set.Edit();
        change();
        set.Update();
        return 1;
    } catch (const CDatabaseException& e) {
        // An edit that failed halfway is dropped, so the recordset is not left in edit mode for
        // the next caller.
        if (set.GetEditMode() != CRecordset::dbEditNone)
            set.CancelUpdate();
        e.ReportError();
        return 0;
    }
}

// Reads column of the current row into *value (bGet), or writes *value into it; 1 when done.
template <class Value, class Column>
int GetOrUpdate(CRecordset& set, Column& column, Value* value, bool bGet) {
    // Column is a reference to a field of the recordset. It is valid only while the wanted row is
    // current, so the caller must have found the row before.
    if (bGet) {
        *value = column;
        return 1;
    }
    return UpdateRow(set, [&] { column = Column(*value); });
}
} // namespace

// A negative value reads the flag, 0 clears it and any other value sets it. After a write the
// answer tells whether it worked, not what the flag is.
int CCVDoc::GetSetOverwriteGlobalButtonSchedule(int value) {
    if (!FindCurrentController())
        return 0;
    CSetTarviks2& set = g_setTarviks2;
    if (value < 0)
        return set.m_OverwriteGlobalButtonSchedule ? 1 : 0;
    return UpdateRow(set, [&] { set.m_OverwriteGlobalButtonSchedule = value != 0; });
}

int CCVDoc::SetResetAfterProgram() {
    if (!FindCurrentController())
        return 0;
    return UpdateRow(g_setTarviks2, [] { g_setTarviks2.m_ResetAfterProgram = true; });
}

int CCVDoc::CheckNodeSettingsChanged() {
    if (!FindCurrentController())
        return 0;
    // A confirmed event-log size rebuilds the log's chain in the file, which SelectController closed;
    // reopening it must not reload the header, which holds the changes being asked about.
    QFile& file = m_nodeSettings.m_file;
    if (!file.isOpen() && !m_nodeSettings.m_path.isEmpty()) {
        file.setFileName(m_nodeSettings.m_path);
        // ExistingOnly keeps a missing image from being created as a new, empty file.
        file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered);
    }
    return m_nodeSettings.ConfirmChanges(true) != 0 ? 1 : 0;
}

int CCVDoc::GetSetControllerName(QString* name, bool bGet) {
    if (!FindCurrentController())
        return 0;
    return GetOrUpdate(g_setTarviks2, g_setTarviks2.m_TarvikName, name, bGet);
}

int CCVDoc::GetSetAccessEntry(bool* value, bool bGet) {
    if (!FindCurrentController())
        return 0;
    return GetOrUpdate(g_setTarviks2, g_setTarviks2.m_AccessEntry, value, bGet);
}

int CCVDoc::GetSetNodeAddress(int* node, bool bGet) {
    if (!FindCurrentController())
        return 0;
    return GetOrUpdate(g_setTarviks2, g_setTarviks2.m_NodeAddress, node, bGet);
}

int CCVDoc::GetNetAddress(int* net) {
    if (!FindCurrentController())
        return 0;
    *net = g_setTarviks2.m_NetAddress;
    return 1;
}

// Goes from the controller's row to its network's row through m_NodeID, so the name belongs to the
// network and a change shows for all controllers on it.
int CCVDoc::GetSetNetworkName(QString* name, bool bGet) {
    if (!FindCurrentController() || !g_setTKNetworks.IsOpen() ||
        !g_setTKNetworks.FindNodeID(g_setTarviks2.m_NodeID))
        return 0;
    return GetOrUpdate(g_setTKNetworks, g_setTKNetworks.m_NodeName, name, bGet);
}

// Works on the controller in g_nAccessEntryControllerID, not on the one chosen with
// SelectController. It needs that controller's network row to exist, though no field of it is
// used.
int CCVDoc::GetSetSubsets(bool* a, bool* b, bool* c, bool* d, bool bGet) {
    CSetTarviks2& set = g_setTarviks2;
    if (!set.IsOpen() || !set.FindTarvikID(g_nAccessEntryControllerID) || !g_setTKNetworks.IsOpen() ||
        !g_setTKNetworks.FindNodeID(set.m_NodeID))
        return 0;
    if (bGet) {
        *a = set.m_SubsetA;
        *b = set.m_SubsetB;
        *c = set.m_SubsetC;
        *d = set.m_SubsetD;
        return 1;
    }
    // Compared before the update, because afterwards the row holds the new values and no
    // difference could be seen.
    g_bSubsetsChanged =
        set.m_SubsetA != *a || set.m_SubsetB != *b || set.m_SubsetC != *c || set.m_SubsetD != *d;
    if (!UpdateRow(set, [&] {
            set.m_SubsetA = *a;
            set.m_SubsetB = *b;
            set.m_SubsetC = *c;
            set.m_SubsetD = *d;
        }))
        return 0;
    try {
        // The change is already saved here, so an error in reading the rows again is reported but
        // the answer stays 1.
        set.Requery();
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    return 1;
}

// The type is set before the views are told to update, so that they find the new one.
void CCVDoc::SetReportType(uint8_t type) {
    m_ucReportType = type;
    DocumentHost().UpdateAllViews();
}

bool CCVDoc::IsNetActive(const uint8_t* net) {
    return DocumentHost().IsNetActive(*net);
}

// Answers false for an unknown network, a closed table or a database error. The search moves the
// current row of the shared network recordset.
bool IDocumentHost::IsNetActive(uint8_t net) {
    CSetTKNetworks& set = g_setTKNetworks;
    if (!set.IsOpen())
        return false;
    try {
        return set.FindFirst(Crit("Net") == net) && set.m_Active;
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return false;
    }
}

// The command is given only if the host confirms that the program is online.
void CCVDoc::OnPriorityAccess() {
    if (!DocumentHost().RequireOnline(true))
        return;
    DocumentHost().CommandPriorityAccess();
}
