#include "xml/date_version_words.h"

namespace korvane {

namespace {

constexpr QChar kQuote = QLatin1Char('"');
constexpr QChar kComma = QLatin1Char(',');

bool isBlank(const QString& text, qsizetype i)
{
    return i < text.size() && text[i].unicode() <= 0x20;
}

qsizetype skipBlanks(const QString& text, qsizetype i)
{
    while (isBlank(text, i))
        ++i;
    return i;
}

// Reads the quoted word that starts at i; returns the position after its closing quote.
qsizetype readQuoted(const QString& text, qsizetype i, QString& word)
{
    ++i;
    while (i < text.size()) {
        if (text[i] != kQuote) {
            word += text[i++];
        } else if (i + 1 < text.size() && text[i + 1] == kQuote) {
            word += kQuote;
            i += 2;
        } else {
            return i + 1;
        }
    }
    return i;
}

qsizetype readPlain(const QString& text, qsizetype i, QString& word)
{
    const qsizetype start = i;
    while (i < text.size() && !isBlank(text, i) && text[i] != kComma)
        ++i;
    word = text.mid(start, i - start);
    return i;
}

} // namespace

QStringList splitDateVersionWords(const QString& text)
{
    QStringList words;
    qsizetype i = skipBlanks(text, 0);
    while (i < text.size()) {
        QString word;
        i = text[i] == kQuote ? readQuoted(text, i, word) : readPlain(text, i, word);
        words << word;
        i = skipBlanks(text, i);
        if (i < text.size() && text[i] == kComma) {
            // A comma closes a word; a comma at the very end leaves an empty last word.
            if (i + 1 == text.size())
                words << QString();
            i = skipBlanks(text, i + 1);
        }
    }
    return words;
}

} // namespace korvane
