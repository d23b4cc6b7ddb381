/*
 * Forwards each document request to a function in one shared table, created on first use. An entry
 * that is not set is skipped: the boolean calls then answer false, the name is empty, and close
 * and title do nothing.
 */
#include "application/DocumentCalls.h"

#include "application/CVDoc.h"

CDocumentCalls& DocumentCalls() {
    static CDocumentCalls calls;
    return calls;
}

bool DocOpen(CCVDoc& doc, const QString& path) {
    return DocumentCalls().open && DocumentCalls().open(doc, path);
}

bool DocNew(CCVDoc& doc) {
    return DocumentCalls().create && DocumentCalls().create(doc);
}

void DocClose(CCVDoc& doc) {
    if (DocumentCalls().close)
        DocumentCalls().close(doc);
}

QString DocName(const CCVDoc& doc) {
    return DocumentCalls().name ? DocumentCalls().name(doc) : QString();
}

void DocSetTitle(CCVDoc& doc, const QString& title) {
    if (DocumentCalls().setTitle)
        DocumentCalls().setTitle(doc, title);
}

bool DocFatalOpenError() {
    return DocumentCalls().fatalOpenError && DocumentCalls().fatalOpenError();
}
