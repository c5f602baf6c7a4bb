// Prints a ticket or a plain-text report: lines of text one under the other, top left, in
// "宋体" where it is installed and else the CJK serif, on the given printer or
// the default one. A new page starts when the lines run past the page.
#pragma once

#include <QString>
#include <QStringList>

class QPrinter;

namespace brenvik {
class Dialogs;
}

namespace brenvik {

class TicketPrinter
{
public:
    enum class Outcome
    {
        Printed,
        NotStarted, // the printer could not start: nothing was printed
        Failed,     // the printer stopped before the end
    };

    static constexpr int TicketPointSize = 11;

    // printer null: the default printer. docName is the job's name; the
    // lines are printed at pointSize (reports print at 12).
    static Outcome print(QPrinter* printer, const QString& docName, const QStringList& lines,
                         int pointSize = TicketPointSize);
    // The same, telling the operator when the printer could not start; true
    // when everything was printed.
    static bool printOrSay(QPrinter* printer, const QString& docName, const QStringList& lines, Dialogs& dialogs,
                           int pointSize = TicketPointSize);
    // printOrSay with the wait cursor while the lines go to the printer (a
    // long report): the cursor comes back whatever happens, before any box.
    static bool printWaitingOrSay(QPrinter* printer, const QString& docName, const QStringList& lines, Dialogs& dialogs,
                                  int pointSize = TicketPointSize);

private:
    static void tell(Outcome outcome, Dialogs& dialogs);
};

} // namespace brenvik
