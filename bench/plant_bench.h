#pragma once

#include <QTextStream>

namespace korvane::bench {

// The central database on a PostgreSQL server of the bench's own (local socket): serials taken
// by five competing stations, and an upload of 10,000 waiting audit records. Prints its rows and
// goals; false when a goal was missed. Throws BenchFailure when the server cannot be started.
bool benchPlant(QTextStream& out, int runs);

} // namespace korvane::bench
