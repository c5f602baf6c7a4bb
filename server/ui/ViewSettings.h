// The operator's view of the main window, kept under "\SOFTWARE\Velmora\Settings":
// the list's style ("icon"), grid lines, automatic refresh, toolbar mode
// ("interface"), font, the toolbar's height ("Toolbar", stored inverted: 89
// while the toolbar is short, 41 while it is tall) and the widths of the first
// ten columns ("col0" … "col9").
#pragma once

#include <QList>

namespace brenvik {

class Registry;
class TfrmComputerManager;

class ViewSettings
{
public:
    // Applies what is stored; returns the column widths the window has
    // afterwards (to tell at the end whether they were changed).
    static QList<int> restore(Registry& registry, TfrmComputerManager& window);
    // Stores every view option and the column widths; false when the file
    // could not be written.
    static bool save(Registry& registry, const TfrmComputerManager& window);
    // True when one of the first seven widths differs from those restored.
    static bool columnsChanged(const QList<int>& restored, const QList<int>& now);
};

} // namespace brenvik
