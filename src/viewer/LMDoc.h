// One opened memory image: the image as read and its table files as written and read back, so the
// window shows exactly what the files hold.

#pragma once

#include "ModuleImage.h"

#include <QByteArray>
#include <QString>
#include <map>

// One opened memory image, and the table files written from it as they were read back.
class CLMDoc {
public:
    // A new document: nothing is read or written.
    void OnNewDocument(int number);
    // Reads the image, writes the table files into tableFolder and reads them back for the page.
    // False, with the text to show, when the file cannot be read or a table cannot be written.
    bool OnOpenDocument(const QString& path, const QString& tableFolder, QString& error);

    QString BuildTitle() const;
    QString GetTitle() const { return m_title; }
    QString GetPathName() const { return m_path; }
    const CModuleImage& GetImage() const { return m_image; }
    // File name without ".txt" to its content; empty for a new document.
    const std::map<QString, QByteArray>& GetTables() const { return m_tables; }

private:
    bool Serialize(QFile& file, const QString& tableFolder, QString& error);

    CModuleImage m_image;
    QString m_path;
    QString m_title;
    std::map<QString, QByteArray> m_tables;
};

// The file time as the title shows it: "%I:%M:%S%p, %A, %B %d, %Y" in English.
QString FormatTitleTime(const QDateTime& time);
