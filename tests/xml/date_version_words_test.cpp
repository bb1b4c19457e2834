/*
 * Checks splitDateVersionWords against a table of texts and the word lists expected from them.
 * Blanks and control characters separate words and never make empty ones. A double-quoted word
 * keeps its blanks and reads a doubled quote as one quote.
 */
#include "xml/date_version_words.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

struct WordsCase {
    const char* name;
    QString text;
    QStringList words;
};

TEST(DateVersionWords, CutsAtBlanksControlCharactersCommasAndKeepsQuotedWords)
{
    // Commas differ from blanks: each comma ends a word even when nothing came before it, so
    // "a,,b" gives an empty middle word and "a b," an empty last word, while blanks beside a comma
    // are dropped.
    const WordsCase cases[] = {
        {"normal text", "12-07-2023_00-00-00 V. 05", {"12-07-2023_00-00-00", "V.", "05"}},
        {"runs of blanks at both ends", "  12-07-2023_00-00-00   V.  05  ", {"12-07-2023_00-00-00", "V.", "05"}},
        {"tab and control characters", QStringLiteral("a\tb\x01\x02" "c"), {"a", "b", "c"}},
        {"commas", "a,b,c", {"a", "b", "c"}},
        {"blanks around commas", "a , b ,c", {"a", "b", "c"}},
        {"two commas leave an empty word", "a,,b", {"a", "", "b"}},
        {"a comma at the end leaves an empty word", "a b,", {"a", "b", ""}},
        {"quoted word keeps blanks", "\"12-07-2023 00\" V. 05", {"12-07-2023 00", "V.", "05"}},
        {"doubled quote inside quotes", "\"say \"\"hi\"\"\" x", {"say \"hi\"", "x"}},
        {"unterminated quote runs to the end", "a \"b c", {"a", "b c"}},
        {"quoted word followed by text", "\"ab\"cd", {"ab", "cd"}},
        {"empty text", "", {}},
        {"blanks only", "   ", {}},
        {"one word", "12-07-2023_00-00-00", {"12-07-2023_00-00-00"}},
        {"more than three words", "a b c d", {"a", "b", "c", "d"}},
    };
    for (const WordsCase& c : cases)
        EXPECT_EQ(splitDateVersionWords(c.text), c.words) << c.name;
}

} // namespace
} // namespace korvane
