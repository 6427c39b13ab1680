/*
 * File helpers that report a problem in their result and leave failing the test to the caller.
 */
#include "support/files.h"

#include <QFile>
#include <QtTest>

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool putBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning("cannot write %s: %s", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    // A short write or failed flush also gives false, without a warning.
    return file.write(bytes) == bytes.size() && file.flush();
}

bool setFolderReadOnly(const QString &folder, bool readOnly)
{
    // Read-only drops the owner's write bit and lets others read and enter (0555); writable gives
    // the owner alone all three (0700).
    const auto owner = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
    return QFile::setPermissions(folder, readOnly ? owner | QFileDevice::ReadOther | QFileDevice::ExeOther
                                                  : owner | QFileDevice::WriteOwner);
}
