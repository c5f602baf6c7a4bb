/*
 * Puts lines of text on a printer page by page. print reports one of three outcomes, and the two
 * wrappers turn that outcome into a message for the operator and into true only when everything
 * was printed.
 */
#include "server/ui/TicketPrinter.h"

#include "common/dialogs/Dialogs.h"
#include "common/dialogs/WaitCursor.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <memory>

namespace brenvik {

void TicketPrinter::tell(Outcome outcome, Dialogs& dialogs)
{
    // Only a printer that never started is reported. A job that stopped partway passes silently,
    // and the caller sees only false.
    if (outcome == Outcome::NotStarted) {
        dialogs.message(QStringLiteral("无法打印，请检查打印机是否已经准备好。"),
                        QStringLiteral("Brenvik网管软件服务器端"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
    }
}

bool TicketPrinter::printOrSay(QPrinter* printer, const QString& docName, const QStringList& lines, Dialogs& dialogs,
                               int pointSize)
{
    const Outcome outcome = print(printer, docName, lines, pointSize);
    tell(outcome, dialogs);
    return outcome == Outcome::Printed;
}

bool TicketPrinter::printWaitingOrSay(QPrinter* printer, const QString& docName, const QStringList& lines,
                                      Dialogs& dialogs, int pointSize)
{
    Outcome outcome = Outcome::NotStarted;
    {
        const WaitCursor wait;
        outcome = print(printer, docName, lines, pointSize);
    }
    tell(outcome, dialogs);
    return outcome == Outcome::Printed;
}

TicketPrinter::Outcome TicketPrinter::print(QPrinter* printer, const QString& docName, const QStringList& lines,
                                            int pointSize)
{
    // Owns a printer made here only when none was given. Because it is declared before the
    // painter, it is destroyed after the painter, so the painter never outlives its device.
    std::unique_ptr<QPrinter> defaultPrinter;
    if (printer == nullptr) {
        defaultPrinter = std::make_unique<QPrinter>();
        printer = defaultPrinter.get();
    }
    printer->setDocName(docName);
    QPainter painter;
    if (!painter.begin(printer)) {
        return Outcome::NotStarted;
    }
    // Plain glyphs without shaping: a ticket printed to a PDF file keeps its
    // text searchable (shaped digits have no way back to their characters).
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("serif")});
    font.setPointSize(pointSize);
    font.setStyleStrategy(QFont::PreferNoShaping);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    const int pageBottom = painter.viewport().height();
    int y = metrics.ascent();
    for (const QString& line : lines) {
        // The check comes before drawing: a line goes on a new page once its baseline would lie
        // below the viewport. Example: with ascent 15, line spacing 20 and viewport 1000, the
        // baselines are 15, 35, … 995, and then 1015 starts page two at 15.
        if (y > pageBottom) {
            printer->newPage();
            y = metrics.ascent();
        }
        painter.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
    // An empty list still opens and ends the job and counts as Printed.
    return painter.end() ? Outcome::Printed : Outcome::Failed;
}

} // namespace brenvik
