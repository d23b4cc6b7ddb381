// The document's face of the programming data: the work lives in ProgrammingData.cpp and
// RebuildImages.cpp, which take the document as a service so they can be tested without one.

#include "application/CVDoc.h"
#include "application/ProgrammingData.h"

bool CCVDoc::IsNetCommandQueueEmpty() {
    // Always read afresh: a walk that reached the end says nothing about rows still in the table.
    return DocumentQueue(*this).IsNetCommandQueueEmpty();
}

bool CCVDoc::RebuildMemoryImages(long controllerID) {
    CNetCommandQueue queue = DocumentQueue(*this);
    return ::RebuildMemoryImages(DocumentProgrammingServices(*this, queue), controllerID);
}

bool CCVDoc::GenerateNetworkData(long controllerID) {
    CNetCommandQueue queue = DocumentQueue(*this);
    return ::GenerateNetworkData(DocumentProgrammingServices(*this, queue), controllerID);
}

bool CCVDoc::HasNodeCommand(uint8_t net, uint8_t node) {
    return DocumentQueue(*this).HasNodeCommand(net, node);
}

void CCVDoc::DeleteNodeCommands(uint8_t net, uint8_t node) {
    DocumentQueue(*this).DeleteNodeCommands(net, node);
}

bool CCVDoc::ClearNetCommands() {
    return DocumentQueue(*this).ClearNetCommands();
}
