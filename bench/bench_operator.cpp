/*
 * Keeps only Error-icon messages, as "title: text", until takeErrors hands them over and empties
 * the list.
 */
#include "bench/bench_operator.h"

#include <utility>

namespace korvane::bench {

void BenchOperator::showMessage(MessageIcon icon, const QString& title, const QString& text)
{
    if (icon == MessageIcon::Error)
        errors_.append(QStringLiteral("%1: %2").arg(title, text));
}

QStringList BenchOperator::takeErrors()
{
    return std::exchange(errors_, {});
}

} // namespace korvane::bench
