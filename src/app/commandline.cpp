#include "app/commandline.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr char kProgramName[] = "tarnwick";

QString tr(const char *text)
{
    return QCoreApplication::translate("CommandLine", text);
}

// Text as it can stand in one line of a terminal: control characters (a line
// break, an escape sequence) shown as "?".
QString oneLine(QString text)
{
    for (QChar &c : text) {
        if (!c.isPrint())
            c = QLatin1Char('?');
    }
    return text;
}

// An argument quoted in a refusal: a long one cut short.
QString shortened(const QString &argument)
{
    constexpr qsizetype kShown = 120;
    return argument.size() > kShown ? argument.left(kShown) + QStringLiteral("...") : argument;
}

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

std::optional<QUrl> webAddress(const QString &text)
{
    if (text.toUtf8().size() > kMaxAddressBytes)
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    if (url.toEncoded().size() > kMaxAddressBytes)
        return std::nullopt;
    return url;
}

CommandLine::CommandLine(const QStringList &arguments)
    : m_help({QStringLiteral("h"), QStringLiteral("help")}, tr("Shows this help and ends.")),
      m_version({QStringLiteral("v"), QStringLiteral("version")}, tr("Shows the program's version and ends."))
{
    // Our own help and version options: the parser's built-in help also
    // offers Qt's options, which this program refuses.
    m_parser.setApplicationDescription(
        tr("Tarnwick Auction Sniper: a browser for the Tarnwick auction-sniping service.\n"
           "\n"
           "Its settings files (setInit.txt, setHomepage.txt, pd1.txt) are in the program's own\n"
           "folder when you may write it (a copy you built or unpacked), and otherwise (a copy\n"
           "installed for all users) in $XDG_CONFIG_HOME/tarnwick, that is ~/.config/tarnwick."));
    m_parser.addOption(m_help);
    m_parser.addOption(m_version);
    m_parser.addPositionalArgument(
        QStringLiteral("ADDRESS"),
        tr("An http or https address to open in the Auction Browser. When the program runs already, its window "
           "comes to the front and opens the address."),
        QStringLiteral("[ADDRESS]"));

    if (!m_parser.parse(arguments)) {
        m_refusal = m_parser.errorText();
        return;
    }
    if (m_parser.isSet(m_help) || m_parser.isSet(m_version))
        return;
    const QStringList positional = m_parser.positionalArguments();
    if (positional.size() > 1) {
        m_refusal = tr("one address at a time, not %1.").arg(positional.size());
        return;
    }
    if (positional.isEmpty())
        return;
    const QString &argument = positional.first();
    if (argument.toUtf8().size() > kMaxAddressBytes) {
        m_refusal = tr("the address is longer than %1 bytes.").arg(kMaxAddressBytes);
        return;
    }
    const std::optional<QUrl> address = webAddress(argument);
    if (!address) {
        m_refusal = tr("\"%1\" is not an http or https address.").arg(shortened(argument));
        return;
    }
    m_address = *address;
}

QStringList CommandLine::fromArgv(int argc, char *argv[])
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

std::optional<int> CommandLine::answer() const
{
    if (!m_refusal.isEmpty()) {
        print(stderr, QStringLiteral("%1: %2 %3\n")
                          .arg(QLatin1String(kProgramName), oneLine(m_refusal),
                               tr("(%1 --help shows what it takes)").arg(QLatin1String(kProgramName))));
        return 2;
    }
    if (m_parser.isSet(m_help)) {
        print(stdout, helpText());
        return 0;
    }
    if (m_parser.isSet(m_version)) {
        print(stdout, QStringLiteral("%1 %2\n").arg(QLatin1String(kProgramName), QStringLiteral(TARNWICK_VERSION)));
        return 0;
    }
    return std::nullopt;
}

QString CommandLine::helpText() const
{
    // The parser names the program after the application object's first
    // argument; a bare core application (no display, no plug-ins) lends it
    // the program's own name, whatever path started it.
    char name[] = "tarnwick";
    char *argv[] = {name, nullptr};
    int argc = 1;
    const QCoreApplication app(argc, argv);
    return m_parser.helpText();
}
