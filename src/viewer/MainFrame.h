// lumetta's windows: the main window with its menus, keys and file drops, and one maximised window
// per opened image, which owns that image's document.

#pragma once

#include "LMDoc.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <memory>

class CLMApp;
class QMdiArea;

// A document window: caption only, no system menu, no minimise or maximise box, no sizing; maximised.
class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CChildFrame(std::unique_ptr<CLMDoc> doc, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CLMDoc* GetDocument() const { return m_doc.get(); }

private:
    std::unique_ptr<CLMDoc> m_doc;
};

// The main window: the document windows, the menus and the keys; accepts dropped files.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CLMApp* app);

    QMdiArea* MdiArea() const { return m_mdiArea; }
    void AddChild(CChildFrame* child);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    CLMApp* m_app;
    QMdiArea* m_mdiArea;
};
