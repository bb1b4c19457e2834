#include "support/recording_operator.h"
#include "tagdata/catalogue.h"
#include "tagdata/conversions.h"
#include "xml/dashboard_xml.h"
#include "xml/xml_test_files.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace korvane {
namespace {

// What a tag holds, as a read collects it: the bytes of every section row (the 8 counter digits
// for CL and NS) and the 24 bytes of each part-list entry, all as hex text.
struct TagContents {
    std::map<ParameterIndex, QString> rows;
    QStringList entries;
};

QString textBytes(const QByteArray& text, int length)
{
    return QString::fromLatin1((text + QByteArray(length - text.size(), '\0')).toHex().toUpper());
}

// Entry bytes: the code, then W = editionNumber x 1024 + quantity with each byte's hex digits
// exchanged, then two zero bytes.
QString entryBytes(const QByteArray& code, unsigned quantity, unsigned editionNumber)
{
    const QString word = QStringLiteral("%1").arg(editionNumber * 1024 + quantity, 4, 16, QLatin1Char('0')).toUpper();
    return textBytes(code, 20) + word.mid(1, 1) + word.mid(0, 1) + word.mid(3, 1) + word.mid(2, 1) + "0000";
}

// A tag holding what the full test dashboard shows, written by this tool.
TagContents normalTag()
{
    const Dashboard dashboard = test::fullDashboard();
    TagContents tag;
    for (int section = snMainData; section <= snGeomProperties; ++section) {
        const QVector<ParameterIndex> members = sectionMembers(section);
        for (int row = 1; row <= members.size(); ++row) {
            const ParameterIndex index = members[row - 1];
            const QString text = dashboard.grid(section).text(row, 1);
            tag.rows[index] = parameterDef(index).kind == pkCounter
                ? QStringLiteral("%1").arg(text.toUInt(), 8, 16, QLatin1Char('0')).toUpper()
                : encodeParameterText(index, text);
        }
    }
    for (int entry = 1; entry <= kPartListEntries; ++entry) {
        const Grid& parts = dashboard.grid(snPartList);
        tag.entries << encodeParameterText(piD, composePartEntry({parts.text(entry, 1), parts.text(entry, 2),
                                                                  parts.text(entry, 3)}));
    }
    return tag;
}

// The dashboard a read of every section fills from the tag.
Dashboard readTag(const TagContents& tag)
{
    Dashboard dashboard = makeDashboard();
    for (int section = snMainData; section <= snGeomProperties; ++section) {
        const QVector<ParameterIndex> members = sectionMembers(section);
        for (int row = 1; row <= members.size(); ++row) {
            const ParameterIndex index = members[row - 1];
            dashboard.grid(section).setText(row, 1, decodeParameterHex(index, tag.rows.at(index)));
        }
    }
    for (int entry = 1; entry <= kPartListEntries; ++entry) {
        const PartEntry cells = decomposePartEntry(tag.entries[entry - 1]);
        dashboard.grid(snPartList).setText(entry, 1, cells.code);
        dashboard.grid(snPartList).setText(entry, 2, cells.quantity);
        dashboard.grid(snPartList).setText(entry, 3, cells.edition);
    }
    return dashboard;
}

// What a write of every section stores, counters aside: a write only ever resets them.
// An unused entry is deleted.
TagContents writtenTag(const Dashboard& dashboard)
{
    TagContents tag;
    for (int section = snMainData; section <= snGeomProperties; ++section) {
        const QVector<ParameterIndex> members = sectionMembers(section);
        for (int row = 1; row <= members.size(); ++row) {
            const ParameterIndex index = members[row - 1];
            if (parameterDef(index).kind != pkCounter)
                tag.rows[index] = encodeParameterText(index, dashboard.grid(section).text(row, 1));
        }
    }
    const Grid& parts = dashboard.grid(snPartList);
    for (int entry = 1; entry <= kPartListEntries; ++entry) {
        const PartEntry cells{parts.text(entry, 1), parts.text(entry, 2), parts.text(entry, 3)};
        tag.entries << (isUnusedPartEntry(cells) ? QString(48, QLatin1Char('0'))
                                                 : encodeParameterText(piD, composePartEntry(cells)));
    }
    return tag;
}

TEST(TagRoundTrip, WhatIsReadIsExportedImportedAndWrittenBackTheSame)
{
    struct Case {
        const char* name;
        std::function<void(TagContents&)> change;
        QStringList checkLines; // what the file check says about the exported file
    };
    const Case cases[] = {
        {"normal tag", [](TagContents&) {}, {}},
        {"edition BK", [](TagContents& tag) { tag.entries[4] = entryBytes("PART-005/X", 1023, 63); }, {}},
        {"edition BK without a quantity", [](TagContents& tag) { tag.entries[5] = entryBytes("X", 0, 63); }, {}},
        {"write counter past the range", [](TagContents& tag) { tag.rows[piNS] = "00F42401"; }, {}},
        {"work counter with the top bit set", [](TagContents& tag) { tag.rows[piCL] = "FFFFFFFF"; }, {}},
        {"name of only blanks", [](TagContents& tag) { tag.rows[piN] = textBytes("   ", 20); }, {}},
        {"ordering code of only blanks", [](TagContents& tag) { tag.entries[6] = entryBytes("  ", 3, 1); }, {}},
        {"unused entries",
         [](TagContents& tag) {
             for (int entry = 10; entry <= kPartListEntries; ++entry)
                 tag.entries[entry - 1] = QString(48, QLatin1Char('0'));
         },
         {}},
        {"quantity 0", [](TagContents& tag) { tag.entries[2] = entryBytes("PART-003/X", 0, 27); }, {}},
        {"'%' in an ordering code", [](TagContents& tag) { tag.entries[7] = entryBytes("A%1B", 8, 2); },
         {"D8 PartListName: Format error: invalid char %"}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("tag.xml");
    for (const Case& c : cases) {
        TagContents tag = normalTag();
        c.change(tag);
        const Dashboard read = readTag(tag);
        RecordingOperator op;
        ASSERT_TRUE(exportDashboardFile(path, test::shippedTemplatePath(), read, "E0040100AABBCC", op)) << c.name;
        EXPECT_EQ(checkDashboardFile(path), c.checkLines) << c.name;

        Dashboard imported = makeDashboard();
        ASSERT_TRUE(importDashboardFile(path, imported, op)) << c.name;
        EXPECT_EQ(test::valueCells(imported), test::valueCells(read)) << c.name;
        // The import warns exactly when the check has something to say.
        EXPECT_EQ(op.messages.size(), c.checkLines.isEmpty() ? 0 : 1) << c.name;

        // Counters came back as cell texts above; everything else must give the same bytes.
        const TagContents written = writtenTag(imported);
        tag.rows.erase(piCL);
        tag.rows.erase(piNS);
        EXPECT_EQ(written.rows, tag.rows) << c.name;
        EXPECT_EQ(written.entries, tag.entries) << c.name;
    }
}

} // namespace
} // namespace korvane
