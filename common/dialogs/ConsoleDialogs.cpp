/*
 * Writes each message, prompt and About title to one shared standard-error stream and returns at
 * once. A message answers as a box closed without a button would, and a prompt answers as
 * cancelled.
 */
#include "common/dialogs/ConsoleDialogs.h"

#include <QTextStream>

namespace brenvik {

namespace {

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

} // namespace

Dialogs::Button ConsoleDialogs::message(const QString& text, const QString& title, Icon /*icon*/, Buttons buttons)
{
    // Title and text are joined by a full-width colon; with an empty title only the text is
    // written.
    err() << (title.isEmpty() ? text : title + QStringLiteral("：") + text) << Qt::endl;
    return escapeAnswer(buttons);
}

QString ConsoleDialogs::askText(const QString& prompt, InputMode /*mode*/)
{
    err() << prompt << QStringLiteral("（没有图形界面，无法输入）") << Qt::endl;
    return cancelledText();
}

void ConsoleDialogs::about(const QString& title)
{
    err() << title << Qt::endl;
}

} // namespace brenvik
