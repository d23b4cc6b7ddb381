// The database files of a new installation, and the tables and indexes each one holds.

#pragma once

#include <QString>

class CRecordset;

// Creates the recordset's table, with its columns in field-exchange order, in the recordset's
// database file (made when missing). Text columns compare and sort without regard to case.
void CreateDatabaseTable(CRecordset& layout);

// Adds to the open recordset's file the indexes of its table that the file lacks (a file made
// by an earlier version). No row changes. Throws CDatabaseException (a read-only file).
void EnsureDatabaseIndexes(CRecordset& set);

// Writes every database file of a new installation, current layouts, into the folder, with the
// rows a new installation starts with: the eight networks (inactive, logging in with the given
// controller password), validation groups 0 to 15 and the 40 factory display messages. Each
// file is built aside and renamed into place. Throws CDatabaseException.
void CreateNewInstallationDatabases(const QString& strFolder, const QString& strControllerPassword);
