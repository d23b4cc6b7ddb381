#pragma once

// A pane view that shows data of the installation document: it shows the document's data again
// whenever the document updates its views.
class CDocumentView {
public:
    virtual ~CDocumentView() = default;
    virtual void OnUpdate() = 0;
};
