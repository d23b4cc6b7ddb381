#pragma once

#include <QString>
#include <functional>

class CCVDoc;

// What start-up and the main window ask of the installation document: open, new, close, its name and
// title, and whether a working database failed fatally. Kept in one place so the frame and start-up
// do not depend on the document's inner workings.
struct CDocumentCalls {
    std::function<bool(CCVDoc&, const QString& path)> open;
    std::function<bool(CCVDoc&)> create;
    std::function<void(CCVDoc&)> close;
    std::function<QString(const CCVDoc&)> name;
    std::function<void(CCVDoc&, const QString&)> setTitle;
    std::function<bool()> fatalOpenError;
};

// The calls in use; tests may replace them.
CDocumentCalls& DocumentCalls();

bool DocOpen(CCVDoc& doc, const QString& path);
bool DocNew(CCVDoc& doc);
void DocClose(CCVDoc& doc);
QString DocName(const CCVDoc& doc);
void DocSetTitle(CCVDoc& doc, const QString& title);
bool DocFatalOpenError();
