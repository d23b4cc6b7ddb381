// The installation's queue of memory writes on disk: a NetCommands row and a command file each,
// kept in an order that never leaves a row without its file after a crash.

#pragma once

#include "memory_image/WriteRuns.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class CCommCommand;
class CSetNetCommands;

// "NetCommands<key>.dat": the one name a queue row's file may have.
QString NetCommandFileName(long netCommandId);

// The persistent queue of memory-write commands of the open installation: one row per command in
// the NetCommands table and one command file per row in the queue folder. A row is committed only
// after its file is complete on disk, and a file is deleted only after its row, so that after a
// crash every row has its file; files left without a row are removed when the installation opens.
// The document hands in its recordset, its count and the queue folder; the object holds no state of
// its own, so one may be made for every call.
class CNetCommandQueue {
public:
    CNetCommandQueue(CSetNetCommands& set, int& netCommandCount, QString folder);

    // Stores one command (row and file); 0 after a database or file error (reported; nothing kept).
    bool AddNetCommand(const CCommCommand& command);
    // Deletes the row of that key and then its file; 0 when there is no such row.
    bool DeleteNetCommand(long netCommandId);

    // The delete of an acknowledged command in two steps, so that the next frame can go out while
    // the disk catches up. Begin deletes the row in a transaction left open on the queue's file:
    // every read of the queue already misses it. Finish commits it and then removes the file. A
    // crash in between keeps the row and its file, and the command is sent again; one delete is
    // finished before the next begins, so they reach the disk in the order of the acknowledgements.
    struct CPendingDelete {
        long netCommandId = 0;
        bool removeFile = false; // the row named the one file its key may have
        bool open = false;
    };
    // False when there is no such row (nothing pending).
    bool BeginDeleteNetCommand(long netCommandId, CPendingDelete& pending);
    // Makes a begun delete durable; when that fails the row stays queued (reported).
    void FinishDelete(CPendingDelete& pending);
    void DeleteNodeCommands(uint8_t net, uint8_t node);
    bool DeleteAllNetCommands();
    bool ClearNetCommands();
    int CountNetCommands(uint8_t net);
    bool HasNodeCommand(uint8_t net, uint8_t node);
    // The key of the oldest queued command of the node, through the index on (Net, Node,
    // NetCommandID): each acknowledgement draws the next one, and a first Program of a large
    // installation queues tens of thousands of rows. False when the node has none.
    bool NextNodeCommand(uint8_t net, uint8_t node, long& netCommandId);
    // Where the command file of a key lies (the one name a row's file may have).
    QString CommandPath(long netCommandId) const { return FilePath(NetCommandFileName(netCommandId)); }
    // Creates the index that NextNodeCommand draws through, when the table does not have it yet.
    void EnsureNodeIndex();
    int GetNetCommandCount() const { return m_count; }

    // Brings the recordset to every row in key order; false when the table has no rows.
    bool IsNetCommandQueueEmpty();

    // At opening, before counting: removes files without a valid row, and rows whose file is
    // missing, named otherwise or damaged. The nodes that lose rows are returned (network in the
    // high four bits), so that the caller sends their whole image again; the count is that of the
    // rows left. beforeDelete gets those nodes before any row goes: a crash after the rows went
    // must not leave their copies claiming the bytes were queued. When it answers false the rows
    // stay, for the next opening to try again. Reports database errors.
    std::vector<uint8_t>
    Recover(const std::function<bool(const std::vector<uint8_t>& lost)>& beforeDelete = {});

    // Gives the files a committed batch brought along (see CBatch::Commit) their names: each whose
    // temporary file is still there is renamed, their folders are synced, and the record goes. Run
    // after a commit, and at opening (by Recover, before any row is judged), so that a crash between
    // a commit and the names leaves the files the rows were committed with. False when the record
    // could not be read or cleared (reported).
    bool NameCommittedFiles();

    // The commands of one controller, stored together: rows are added in one transaction, files are
    // written under temporary names, and Commit makes them durable, renames them and commits the
    // rows. Destroying an uncommitted batch removes its files and rows.
    class CBatch : public IWriteRunSink {
    public:
        explicit CBatch(CNetCommandQueue& queue);
        ~CBatch() override;
        CBatch(const CBatch&) = delete;
        CBatch& operator=(const CBatch&) = delete;

        bool StoreRun(uint8_t nodeAddress, std::vector<uint8_t> payload) override;
        bool StoreCommand(CCommCommand& command);
        bool Commit();
        // Commit with files of the caller's that must take their names only with the rows: each
        // lies complete under its final path plus ".tmp" and is made durable in the same wave of
        // syncs as the command files (durable gets, for each, whether it is). The durable ones are
        // recorded in the rows' transaction, for NameCommittedFiles to name after the commit (or the
        // next opening, after a crash); without the commit no record stays. beforeRows runs after
        // the command files have their final names and before the rows are committed; its false
        // undoes the batch.
        bool Commit(const std::vector<QString>& alongside, std::vector<bool>* durable,
                    const std::function<bool()>& beforeRows);
        bool Failed() const { return m_bFailed; }
        int Stored() const { return int(m_files.size()); }

    private:
        void Abort();

        CNetCommandQueue& m_queue;
        struct Impl;
        Impl* m_pImpl = nullptr;
        std::vector<QString> m_files; // final names; the temporary name adds ".tmp"
        bool m_bFailed = false;
        bool m_bDone = false;
    };

    const QString& Folder() const { return m_folder; }

private:
    QString FilePath(const QString& name) const { return m_folder + QLatin1Char('/') + name; }
    // A path as the queue records it (from its folder, so the installation may move), and back.
    QString PathFromFolder(const QString& path) const;
    QString PathOf(const QString& fromFolder) const;
    void DeleteCurrentRows(const std::function<bool()>& matches);
    void BlankErrorLine();

    CSetNetCommands& m_set;
    int& m_count;
    QString m_folder;
};
