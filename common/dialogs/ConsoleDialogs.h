// The dialogs service of a program that runs without a display (the
// offscreen platform, a test, a service): a box nobody could see would wait
// for ever, so each message goes to standard error with its title, and every
// question gets the answer of a box closed without a button.
#pragma once

#include "common/dialogs/Dialogs.h"

namespace brenvik {

class ConsoleDialogs final : public Dialogs
{
public:
    Button message(const QString& text, const QString& title, Icon icon, Buttons buttons) override;
    QString askText(const QString& prompt, InputMode mode) override;
    void about(const QString& title) override;
};

} // namespace brenvik
