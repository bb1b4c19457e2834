/*
 * Test fixtures: a demo tag image with every bank's bytes inverted, and a way to read only the
 * audit records appended after a remembered trail size.
 */
#include "support/fault_fixtures.h"

#include "safety/data_folder.h"
#include "sim/demo_tag.h"

#include <QFile>

namespace korvane {

TagMemory invertedDemoTag()
{
    TagMemory memory = demoTag();
    // Banks run from 1 to kBankCount; each is copied, inverted and written back whole from offset
    // 0.
    for (int bank = 1; bank <= TagMemory::kBankCount; ++bank) {
        QByteArray bytes = memory.bank(bank);
        for (char& byte : bytes)
            byte = char(~byte);
        memory.write(TagMemory::kArea, std::uint32_t(bank), 0, bytes);
    }
    return memory;
}

qint64 auditTrailSize()
{
    return QFile(auditFilePath()).size();
}

QVector<AuditRecord> auditRecordsFrom(qint64 offset)
{
    QFile file(auditFilePath());
    QVector<AuditRecord> records;
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return records;
    // Pieces that do not parse as a record are skipped.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (const std::optional<AuditRecord> record = auditRecordFromJson(line))
            records.append(*record);
    return records;
}

} // namespace korvane
