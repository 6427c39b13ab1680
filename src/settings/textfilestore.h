#pragma once

#include "settings/result.h"

#include <QString>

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
// system's description.
Result<QString> ReadTextFileContents(const QString &path);

// The same, but a failure gives an empty text.
QString ReadTextFileContentsQuiet(const QString &path);

// Writes the text and CR LF as the file's whole new content (or after its
// present content when appending). The file is replaced atomically: a failed
// write leaves the old file as it was.
Status WriteTextFileContents(const QString &text, const QString &path, bool append,
                             FileAccess access = FileAccess::Default);

// Whether an ordinary, not hidden file (a name not starting with ".") is at
// the path; with folderOption, a not hidden folder counts too.
bool File_Exists(const QString &path, bool folderOption = false);
