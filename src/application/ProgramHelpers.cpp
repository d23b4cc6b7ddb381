// The shared helpers: the rights check, message boxes with one argument, error texts.

#include "application/ProgramHelpers.h"

#include "application/CVApp.h"
#include "platform/MessageBox.h"

#include <cerrno>
#include <system_error>

CProgramTarget g_programTarget;

void ResetProgramTarget() {
    g_programTarget = CProgramTarget();
}

bool AfxCanOperatorDo(int n) {
    const COperator& op = theApp.GetOperator();
    if (n == 6)
        return op.IsAdministrator();
    return op.CanDo(n);
}

int MessageBoxF(const QString& format, const QString& arg) {
    // Substituted here rather than by printf: a stray conversion in a format must not read garbage.
    QString text;
    bool used = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size()) {
            if (format[i + 1] == QLatin1Char('%')) {
                text += QLatin1Char('%');
                ++i;
                continue;
            }
            if (format[i + 1] == QLatin1Char('s') && !used) {
                text += arg;
                used = true;
                ++i;
                continue;
            }
        }
        text += format[i];
    }
    return AfxMessageBox(text, MB_OK);
}

void ShowLastError() {
    const int error = errno;
    MessageBoxCaption(QString::fromStdString(std::generic_category().message(error)), QStringLiteral("Error"),
                      MB_OK | MB_ICONINFORMATION);
}

void ReportUnableToWrite(const QString& path) {
    AfxMessageBox(QStringLiteral("Unable to write %1").arg(path), MB_ICONEXCLAMATION);
}
