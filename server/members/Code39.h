// Code 39 as member card numbers are printed with it: which characters of a
// card number are encoded, the check character, and the bars in modules.
//
// A card number is upper-cased and keeps only the characters of the set
// "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%" and "_". "$" is dropped with
// everything outside the set, and so is "*": it frames the symbol, and one
// inside the data would end the read there. "_" is drawn with the pattern of
// code value 39, the one the standard gives "$", so a reader gives "$" for it.
// The optional check character is the standard modulo-43 one (the sum of the
// character values, 0 to 42, modulo 43), placed before the closing "*".
//
// Widths in modules: a narrow bar 1, a narrow space 2, a wide bar or space 4,
// and a gap of 2 after each character (the stop character too). The picture
// leaves a margin of 5 units left and top; sized to the code it is
// characters × 23 + 7 wide and bar height + caption + text line + 10 high.
//
// Lower case, "_" and dropped characters make a barcode that does not read
// back as the card number: readsBack() tells, so that printing can warn.
#pragma once

#include <QChar>
#include <QList>
#include <QString>

namespace brenvik {

class Code39
{
public:
    static constexpr int NarrowBar = 1;
    static constexpr int NarrowSpace = 2;
    static constexpr int Wide = 4;
    static constexpr int Gap = 2;
    // The bars start this far from the left and top edges of the picture.
    static constexpr int Margin = 5;

    // One bar of the symbol: where it starts, counted in modules from the
    // start of the first bar, and its width in modules.
    struct Bar
    {
        int left = 0;
        int width = 0;
        friend bool operator==(const Bar&, const Bar&) = default;
    };

    // The 43 characters in the order of their values.
    static QString characterSet();
    // The value of a character (0 to 42; "_" 39), or -1 when it is not
    // encoded.
    static int value(QChar c);
    // What of the text is encoded: upper-cased, only the characters that have
    // a value, "$" and "*" dropped.
    static QString data(const QString& text);
    // The check character of text that data() returned.
    static QChar checkCharacter(const QString& data);
    // The symbol as it is drawn and shown under the bars: "*", the data, the
    // check character when asked for, "*".
    static QString symbol(const QString& text, bool checkWord);
    // What a reader gives for the symbol: the data (with "$" where a "_"
    // was drawn) and the check character when there is one.
    static QString reading(const QString& text, bool checkWord);
    // Whether a reader gives back exactly this card number (the check
    // character, when printed, not counted).
    static bool readsBack(const QString& cardNumber);

    // The bars of a symbol() text, left to right.
    static QList<Bar> bars(const QString& symbol);
    // The width in modules of a symbol() text, the gap after the stop
    // character included.
    static int modules(const QString& symbol);

    // The size of a picture sized to its code, in units (one unit per module).
    static int autoWidth(int characters) { return characters * 23 + 7; }
    static int autoHeight(int barHeight, int captionHeight, int textHeight)
    {
        return barHeight + captionHeight + textHeight + 2 * Margin;
    }
};

} // namespace brenvik
