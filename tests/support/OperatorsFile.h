// An operators file of its own and a logged-in operator with chosen rights, put back afterwards.
#pragma once

#include "application/CVApp.h"
#include "support/TempFolder.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <initializer_list>

// Logs in an operator of slot 1 who is no administrator and holds only the given rights.
inline void LogInOperatorWithRights(std::initializer_list<int> rights) {
    theApp.m_operator = COperator();
    theApp.m_operator.m_nIndex = 1;
    theApp.m_operator.m_bAdministrator = 0;
    for (int right : rights)
        theApp.m_operator.m_anRights[right] = 1;
}

// A program folder of its own for tests of operators: theApp looks for Operators.ini there, and the
// logged-in operator is put back to nobody afterwards.
class OperatorsFolder {
public:
    OperatorsFolder() : m_oldFolder(theApp.m_strProgramFolder) {
        theApp.m_strProgramFolder = m_folder.Path();
        theApp.m_operator = COperator();
    }
    ~OperatorsFolder() {
        theApp.m_strProgramFolder = m_oldFolder;
        theApp.m_operator = COperator();
    }
    QString Path() const { return m_folder.File(QStringLiteral("Operators.ini")); }
    void Write(const QByteArray& bytes) const {
        QFile file(Path());
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    QByteArray Read() const {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    TempFolder m_folder;
    QString m_oldFolder;
};
