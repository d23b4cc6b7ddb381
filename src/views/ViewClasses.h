// The registry of view classes by name, through which the frame fills its panes.

#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The views a pane can be given, by class name: the frame replaces a pane "by class" through this
// registry. A class that is not registered cannot be created.
class CViewClasses {
public:
    using Factory = std::function<QWidget*()>;

    // Adds or replaces a class.
    static void Register(const QString& className, Factory factory);
    template <class View>
    static void Register(const QString& className) {
        Register(className, [] { return static_cast<QWidget*>(new View); });
    }
    static void Unregister(const QString& className);
    static bool Exists(const QString& className);
    // The factory of a class, empty for an unknown class; and every registered class name.
    static Factory Find(const QString& className);
    static QStringList Names();
    // A new view of the class, its object name the class name; nullptr for an unknown class.
    static QWidget* Create(const QString& className);
};

// Registers the view classes of this folder; the program calls it at its wiring point, and forms of
// folders above register theirs there too.
void RegisterViewClasses();

// A pane view that rebuilds itself when the document's data changes (the frame's UpdateAllViews).
class CUpdatableView {
public:
    virtual ~CUpdatableView() = default;
    virtual void OnUpdate() = 0;
};

// The class name of a view class, as the pane operations take it.
#define RUNTIME_CLASS(name) QStringLiteral(#name)
