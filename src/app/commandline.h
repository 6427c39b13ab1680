#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <QUrl>

#include <optional>

// The longest address the program takes from its command line or from a
// later start, in bytes once encoded.
inline constexpr qsizetype kMaxAddressBytes = 8192;

// An http or https address with a host, as strict URL syntax has it; nothing
// for anything else (other schemes, bare words, bad escapes, too long).
std::optional<QUrl> webAddress(const QString &text);

// What the program was asked to do: `tarnwick [ADDRESS]`, --help, --version.
// Parsed before anything else starts, with no application object, display,
// settings or profile, so that a refusal or the help costs nothing.
class CommandLine
{
public:
    // arguments: the program's name first, as in argv.
    explicit CommandLine(const QStringList &arguments);

    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;

    static QStringList fromArgv(int argc, char *argv[]);

    // The help, the version or a refusal (one line, exit code 2), printed:
    // the exit code then. Nothing when the program is to start.
    std::optional<int> answer() const;

    // The address to open in the auction pane once started; empty for none.
    QUrl address() const { return m_address; }

private:
    QString helpText() const;

    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QString m_refusal;
    QUrl m_address;
};
