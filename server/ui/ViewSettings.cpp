/*
 * Moves the main window's view between the window and one registry key. restore applies stored
 * widths and then options and hands back the widths it ended with. save writes every option and up
 * to ten widths in one batch, and columnsChanged compares two width lists.
 */
#include "server/ui/ViewSettings.h"

#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "server/ui/TfrmComputerManager.h"

namespace brenvik {

namespace {

constexpr int Columns = 10;
constexpr int ShortToolbarStored = 89;
constexpr int TallToolbarStored = 41;

QString column(int index)
{
    return QStringLiteral("col%1").arg(index);
}

} // namespace

QList<int> ViewSettings::restore(Registry& registry, TfrmComputerManager& window)
{
    const QString key = RegistryKeys::viewSettings();
    // Without the key nothing is read and the window keeps its own widths.
    if (!registry.keyExists(key)) {
        return window.columnWidths();
    }
    // Widths stored by a version with fewer columns are not used.
    if (!registry.valueExists(key, column(7))) {
        // Deleting col0 is what turns the widths off, because the check below then fails. Example:
        // with col0 to col6 stored and no col7, col0 is removed from the registry and the window
        // keeps its widths.
        registry.deleteValue(key, column(0));
    }
    if (registry.valueExists(key, column(0))) {
        QList<int> widths;
        for (int i = 0; i < Columns; ++i) {
            widths.append(registry.readInteger(key, column(i), 0));
        }
        window.setColumnWidths(widths);
    }
    const QList<int> restored = window.columnWidths();
    // Without an "icon" value no option is read, even if the others are stored.
    if (!registry.valueExists(key, QStringLiteral("icon"))) {
        return restored;
    }
    ComputerViewOptions options = window.viewOptions();
    options.icon = registry.readInteger(key, QStringLiteral("icon"), options.icon);
    options.gridline = registry.readBool(key, QStringLiteral("gridline"), options.gridline);
    // An absent "interface" gives mode 1, not the window's current mode.
    options.interfaceMode = registry.readInteger(key, QStringLiteral("interface"), 1);
    options.refresh = registry.readInteger(key, QStringLiteral("Refresh"), options.refresh);
    options.font = registry.readInteger(key, QStringLiteral("Font"), options.font);
    // The stored height is put on the handle, which is then toggled once.
    if (const std::optional<qint32> toolbar = registry.readInteger(key, QStringLiteral("Toolbar"))) {
        // Any stored number other than 89 means tall, so 41 or any other value gives a tall
        // toolbar.
        options.tallToolbar = *toolbar != ShortToolbarStored;
    }
    // The window keeps numbers out of range within its choices.
    window.setViewOptions(options);
    return restored;
}

bool ViewSettings::save(Registry& registry, const TfrmComputerManager& window)
{
    const QString key = RegistryKeys::viewSettings();
    const ComputerViewOptions options = window.viewOptions();
    Registry::Batch batch(registry);
    registry.writeInteger(key, QStringLiteral("icon"), options.icon);
    registry.writeBool(key, QStringLiteral("gridline"), options.gridline);
    registry.writeInteger(key, QStringLiteral("Refresh"), options.refresh);
    registry.writeInteger(key, QStringLiteral("interface"), options.interfaceMode);
    registry.writeInteger(key, QStringLiteral("Font"), options.font);
    registry.writeInteger(key, QStringLiteral("Toolbar"), options.tallToolbar ? TallToolbarStored : ShortToolbarStored);
    const QList<int> widths = window.columnWidths();
    // A list shorter than ten leaves the columns past its end as they were stored.
    for (int i = 0; i < Columns && i < widths.size(); ++i) {
        registry.writeInteger(key, column(i), widths.at(i));
    }
    return batch.commit();
}

bool ViewSettings::columnsChanged(const QList<int>& restored, const QList<int>& now)
{
    for (int i = 0; i < 7; ++i) {
        // value() gives 0 past the end, so a shorter list differs wherever the other list has a
        // nonzero width.
        if (restored.value(i) != now.value(i)) {
            return true;
        }
    }
    return false;
}

} // namespace brenvik
