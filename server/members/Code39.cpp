#include "server/members/Code39.h"

#include <array>

namespace brenvik {

namespace {

const QString Set = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%");
constexpr int DollarValue = 39;

// The nine elements of each character, bar first, one bit each (1 wide),
// the first element in the highest bit: values 0 to 42, then "*".
constexpr std::array<quint16, 44> Patterns = {
    0x034, 0x121, 0x061, 0x160, 0x031, 0x130, 0x070, 0x025, 0x124, 0x064, // 0-9
    0x109, 0x049, 0x148, 0x019, 0x118, 0x058, 0x00D, 0x10C, 0x04C, 0x01C, // A-J
    0x103, 0x043, 0x142, 0x013, 0x112, 0x052, 0x007, 0x106, 0x046, 0x016, // K-T
    0x181, 0x0C1, 0x1C0, 0x091, 0x190, 0x0D0, 0x085, 0x184, 0x0C4, 0x0A8, // U-Z - . space $
    0x0A2, 0x08A, 0x02A,                                                  // / + %
    0x094,                                                                // *
};
constexpr int StarPattern = 43;
constexpr int Elements = 9;

// The pattern a character of a symbol() text is drawn with, or -1.
int patternOf(QChar c)
{
    if (c == u'*') {
        return StarPattern;
    }
    return Code39::value(c);
}

// Goes through the elements of a symbol() text, calling onBar(left, width)
// for each bar; returns the width in modules.
template <typename OnBar> int walk(const QString& symbol, OnBar onBar)
{
    int x = 0;
    for (const QChar c : symbol) {
        const int pattern = patternOf(c);
        if (pattern < 0) {
            continue;
        }
        for (int element = 0; element < Elements; ++element) {
            const bool wide = (Patterns[pattern] >> (Elements - 1 - element)) & 1U;
            const bool bar = element % 2 == 0;
            const int width = wide ? Code39::Wide : (bar ? Code39::NarrowBar : Code39::NarrowSpace);
            if (bar) {
                onBar(x, width);
            }
            x += width;
        }
        x += Code39::Gap;
    }
    return x;
}

} // namespace

QString Code39::characterSet()
{
    return Set;
}

int Code39::value(QChar c)
{
    if (c == u'_') {
        return DollarValue;
    }
    return static_cast<int>(Set.indexOf(c));
}

QString Code39::data(const QString& text)
{
    QString kept;
    for (const QChar c : text.toUpper()) {
        if (c != u'$' && value(c) >= 0) {
            kept += c;
        }
    }
    return kept;
}

QChar Code39::checkCharacter(const QString& data)
{
    int sum = 0;
    for (const QChar c : data) {
        sum += qMax(value(c), 0);
    }
    return Set.at(sum % 43);
}

QString Code39::symbol(const QString& text, bool checkWord)
{
    const QString kept = data(text);
    QString drawn = u'*' + kept;
    if (checkWord) {
        drawn += checkCharacter(kept);
    }
    return drawn + u'*';
}

QString Code39::reading(const QString& text, bool checkWord)
{
    QString read = symbol(text, checkWord);
    read = read.mid(1, read.size() - 2);
    read.replace(u'_', u'$');
    return read;
}

bool Code39::readsBack(const QString& cardNumber)
{
    return !cardNumber.isEmpty() && reading(cardNumber, false) == cardNumber;
}

QList<Code39::Bar> Code39::bars(const QString& symbol)
{
    QList<Bar> drawn;
    drawn.reserve(symbol.size() * 5);
    walk(symbol, [&drawn](int left, int width) { drawn.append({left, width}); });
    return drawn;
}

int Code39::modules(const QString& symbol)
{
    return walk(symbol, [](int, int) {});
}

} // namespace brenvik
