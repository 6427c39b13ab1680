#pragma once

#include "core/result.h"

#include <QString>

class QDateTime;

// The program's settings files: whole-file text in Windows-1252, each write
// followed by CR LF. No file is held open between calls.

namespace settingsfiles {
inline constexpr char kServiceStart[] = "setInit.txt";
inline constexpr char kAuctionStart[] = "setHomepage.txt";
inline constexpr char kCredentials[] = "pd1.txt";
} // namespace settingsfiles

// The path of a settings file in the program's folder.
QString settingsFilePath(const QString &folder, const QString &fileName);

enum class FileAccess {
    Default,   // a new file gets the usual mode; a rewritten one keeps its mode
    OwnerOnly, // always 0600: the file holds a secret
};

// The whole file as text, nothing trimmed. A failure carries errno and the
// system's description. Only a regular file of at most 1 MiB is read: a
// pipe, a device, a socket (or a link to one) or a larger file is a failure,
// and reading never blocks.
Result<QString> ReadTextFileContents(const QString &path);

// The same, but a failure gives an empty text.
QString ReadTextFileContentsQuiet(const QString &path);

// Writes the text and CR LF as the file's whole new content (or after its
// present content when appending). The file is replaced atomically, once the
// new content is on the disk: a failed write or flush leaves the old file as
// it was. A symbolic link stays a link and its target is written; a file
// whose owner may not write it is not replaced (EACCES), whoever runs the
// program. Only a regular file (or none) is written: a folder, a device, a
// pipe or a socket, also at the end of a link, is a failure.
Status WriteTextFileContents(const QString &text, const QString &path, bool append,
                             FileAccess access = FileAccess::Default);

// Removes the hidden temporary files (".pd1.txt.tmp-1x9z") that saves by
// earlier versions of the program left in the folder when they were cut
// short, if older than a minute. Nothing else is touched: what a save cut
// short may leave today ("pd1.txt.AbCdEf", only where the file system has
// no unnamed files) cannot be told from a user's "pd1.txt.backup".
Status removeStaleTemporaries(const QString &folder, const QDateTime &now);

// Whether an ordinary, not hidden file (a name not starting with ".") is at
// the path; with folderOption, a not hidden folder counts too.
bool File_Exists(const QString &path, bool folderOption = false);
