/*
 * Builds a Failure from errno and joins its parts into one line, leaving out the separator when
 * either part is empty.
 */
#include "core/result.h"

#include <cstring>

Failure Failure::fromErrno(const QString &what, int errorNumber)
{
    return Failure{what, QString::fromLocal8Bit(std::strerror(errorNumber)), errorNumber};
}

QString Failure::message() const
{
    if (what.isEmpty())
        return description;
    if (description.isEmpty())
        return what;
    return what + QStringLiteral(": ") + description;
}
