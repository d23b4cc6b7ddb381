// The one error the database layer throws, naming the damaged file, and the reports callers give.

#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The one error of the database layer; it carries the engine's own text and, where one file is
// concerned, that file's path, which the text then names: "file is not a database" alone does not
// say which of an installation's databases is damaged.
class CDatabaseException : public std::exception {
public:
    explicit CDatabaseException(const QString& description, const QString& path = QString());

    const char* what() const noexcept override { return m_what.constData(); }
    // Shows the text with the exclamation icon, the report every caller of the layer gives.
    int ReportError() const;

    QString m_strDescription;
    QString m_strPath;

private:
    QByteArray m_what;
};

// The reports of an operation guarded as a whole: a fixed text first, then the error's own.
void ReportGuardedDatabaseError(const CDatabaseException& e);
void ReportGuardedMemoryError();
