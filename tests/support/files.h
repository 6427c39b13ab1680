#pragma once

#include <QByteArray>
#include <QString>

// The file's bytes, or "<missing>" when it cannot be read.
QByteArray fileBytes(const QString &path);

// Puts exactly these bytes into the file; a failure fails the test.
void putBytes(const QString &path, const QByteArray &bytes);
