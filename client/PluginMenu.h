// What ClientPlugins needs from the start menu: the window implements it, so
// that the plug-in loader itself creates no widgets.
#pragma once

#include <QImage>
#include <QString>

namespace brenvik {

class PluginMenu
{
public:
    // An entry as the plug-in is told of it.
    struct Entry
    {
        void* startMenu = nullptr; // the start menu (a QMenu*)
        void* entry = nullptr;     // the entry (a QAction*)
        int position = 0;          // its index in the start menu
        int id = 0;                // chosen by the window, unique; passed to ClientPlugins::menuClick
    };

    virtual ~PluginMenu() = default;

    // Inserts a plug-in's entry at the given position of the start menu (or at
    // its end when the menu is shorter), with the picture (transparent where
    // the plug-in's picture had its top-left colour; null when it has none)
    // and no caption yet. Choosing the entry must call
    // ClientPlugins::menuClick(id).
    virtual Entry addEntry(const QImage& picture, int position) = 0;
    // The caption the plug-in gave to its entry.
    virtual void setCaption(int id, const QString& caption) = 0;
};

} // namespace brenvik
