// The installation's event log (or a log split off from it) and the report texts of its rows.

#pragma once

#include "database/Recordset.h"

#include <QHash>

// An event log (EventLog.mdb or a split-off log anywhere), newest first.
class CSetEventLog : public CRecordset {
public:
    CSetEventLog() { m_bKeysOnDemand = true; }

    // Appended to the folder; a caller may put a full path here and leave the folder empty.
    QString m_strFileName = QStringLiteral("/EventLog.mdb");

    qint32 m_LogID = 0;
    QDateTime m_Time = ZeroDateTime();
    quint8 m_Type = 0;
    quint8 m_Id0 = 0;
    quint8 m_Id1 = 0;
    quint8 m_Id2 = 0;
    quint8 m_Id3 = 0;
    quint8 m_Mod = 0;
    quint8 m_Ctx = 0;
    quint8 m_Ctx2 = 0;
    quint8 m_NetNode = 0;
    qint32 m_UserID = 0;
    quint8 m_Door = 0;

    // Appends one row with every value bound; false (the error shown) when the database fails,
    // and then no row is left behind.
    bool AddEvent(quint8 type, quint8 id0, quint8 id1, quint8 id2, quint8 id3, quint8 mod, quint8 ctx,
                  quint8 ctx2, quint8 netNode, qint32 userID, quint8 door, const QDateTime& time);
    // The four texts of the current row as the event-log report shows them. Where a type leaves
    // a text alone, the caller's text stays. Moves the program-wide controller, network and
    // cardholder recordsets to the rows it looks up.
    void FormatRow(QString& strTime, QString& strDoor, QString& strMod, QString& strEvent);
    // A row's time as the report shows it: "MM/dd/yy - HH:mm:ss".
    static QString FormatLogTime(const QDateTime& time);

    QString GetDefaultDBName() const override { return m_strFolder + m_strFileName; }
    // Rows of the same second keep their order of arrival, newest first.
    CTableSource GetDefaultSQL() const override {
        return {
            QStringLiteral("Eventlog"), QStringLiteral("LogID"),
            SortBy(QStringLiteral("Time"), CSortSpec::Desc).Then(QStringLiteral("LogID"), CSortSpec::Desc)};
    }

protected:
    void DoFieldExchange(CFieldExchange* pFX) override {
        DFX_Long(pFX, "LogID", m_LogID);
        DFX_DateTime(pFX, "Time", m_Time);
        DFX_Byte(pFX, "Type", m_Type);
        DFX_Byte(pFX, "Id0", m_Id0);
        DFX_Byte(pFX, "Id1", m_Id1);
        DFX_Byte(pFX, "Id2", m_Id2);
        DFX_Byte(pFX, "Id3", m_Id3);
        DFX_Byte(pFX, "Mod", m_Mod);
        DFX_Byte(pFX, "Ctx", m_Ctx);
        DFX_Byte(pFX, "Ctx2", m_Ctx2);
        DFX_Byte(pFX, "NetNode", m_NetNode);
        DFX_Long(pFX, "UserID", m_UserID);
        DFX_Byte(pFX, "Door", m_Door);
    }

private:
    void FormatByType(QString& strMod, QString& strEvent);
    void FormatObstacle(QString& strMod, QString& strEvent);
    void FormatPanelMode(QString& strMod, QString& strEvent);
    void FormatAccess(QString& strMod, QString& strEvent);
    void FormatLock(QString& strMod, QString& strEvent);
    void FormatUnlock(QString& strMod, QString& strEvent);
    void FormatOpenRequest(QString& strMod, QString& strEvent);
    void FormatSystemError(QString& strMod, QString& strEvent);
    void FormatTimer(QString& strMod, QString& strEvent);
    void FormatPanelAlarm(QString& strMod, QString& strEvent);
    void FormatPhone(QString& strMod, QString& strEvent);
    void FormatPriorityAccess(QString& strMod, QString& strEvent);
    void FormatNetCommand(QString& strMod, QString& strEvent);
    void FormatUnknownMedia(QString& strMod, QString& strEvent);
    void FormatHostTimeSet(QString& strMod, QString& strEvent);
    void FormatProgramLog(QString& strMod, QString& strEvent);
    // The cardholder of the row's UserID, empty when there is none.
    QString CardholderName();

    // A report formats every row: the door texts and cardholder names found are remembered while
    // the tables they come from are not written. A remembered text does not move the shared
    // recordsets again.
    struct CTableSeen {
        const void* file = nullptr;
        quint64 writes = 0;
        // False (and now noted) when the recordset's file or its writes changed since last seen.
        bool Same(const CRecordset& set);
    };
    CTableSeen m_controllersSeen, m_networksSeen, m_cardholdersSeen;
    QHash<int, QString> m_doorTexts;
    QHash<qint32, QString> m_cardholderNames;
};
