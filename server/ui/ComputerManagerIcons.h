// The pictures of Server's main window: the toolbar glyphs and the pictures
// of the computer list and the information panel (one per row state, the
// room, and a group of computers), the volume wedges of the computer menu and
// the toolbar's handle. Each is an SVG file of server/ui/icons, built into the
// program as a Qt resource.
#pragma once

#include "server/room/ComputerEntry.h"

#include <QIcon>
#include <QPixmap>

namespace brenvik {

class ComputerManagerIcons
{
public:
    enum class Glyph
    {
        Start,
        Checkout,
        Refresh,
        Swap,
        Operate,
        Lock,
        Unlock,
        Tasks,
        Restart,
        ShutDown,
        SelectAll,
        Virtual,
        Message,
        Receive,
        Member,
        Statistics,
        Attach,
        History,
        Records,
        Mail,
        Settings,
        Shift,
        View,
        // Pictures of the list and the information panel.
        ComputerNormal,
        ComputerUnreachable,
        ComputerLocked,
        Room,
        SeveralComputers,
    };

    // The glyph at the given size in pixels (square).
    static QPixmap pixmap(Glyph glyph, int size);
    // The glyph as a scalable icon (sharp at any size).
    static QIcon icon(Glyph glyph);
    // Where the glyph's picture lives among the program's resources.
    static QString resourcePath(Glyph glyph);
    // The list picture of a row state.
    static QIcon stateIcon(ComputerState state);
    static Glyph stateGlyph(ComputerState state);

    // A volume item of the computer menu: a 40×14 wedge, yellow from the left
    // up to level / 65535 of its width (level 0 … 65535).
    static QIcon volumeIcon(int level);
    // The toolbar's handle: 6×27, a column of raised dots.
    static QPixmap gripPixmap();
};

} // namespace brenvik
