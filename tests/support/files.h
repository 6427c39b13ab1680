#pragma once

#include <QByteArray>
#include <QString>

// The file's bytes, or "<missing>" when it cannot be read.
QByteArray fileBytes(const QString &path);

// Puts exactly these bytes into the file; false (with the reason logged as a
// test failure) when it cannot. Check it: QVERIFY(putBytes(...)).
[[nodiscard]] bool putBytes(const QString &path, const QByteArray &bytes);

// Makes the folder read-only (0555) or writable again (0700) for its owner.
[[nodiscard]] bool setFolderReadOnly(const QString &folder, bool readOnly);
