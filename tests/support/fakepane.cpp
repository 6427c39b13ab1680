/*
 * Fake pane operations that can fail all go through record, which either fails once on request or
 * logs the call. FakePanes' factory remembers each pane it makes by role so a test can reach both.
 */
#include "support/fakepane.h"

// The widget is parented to the given parent, not to the pane.
FakePane::FakePane(PaneRole role, QWidget *parent) : BrowserPane(parent), role(role), m_widget(new QWidget(parent))
{
}

Status FakePane::record(const QString &call)
{
    const QString name = call.section(QLatin1Char(' '), 0, 0);
    // A call made to fail is not logged, and failNext is cleared so only one call fails.
    if (!failNext.isEmpty() && failNext == name) {
        failNext.clear();
        return Failure{QStringLiteral("%1 failed").arg(name), QStringLiteral("the fake pane was told to fail")};
    }
    calls.append(call);
    return {};
}

Status FakePane::Navigate(const QString &address)
{
    // A blank address fails before record, so it neither uses up failNext nor appears in calls.
    if (address.trimmed().isEmpty())
        return Failure{QStringLiteral("Could not open the page"), QStringLiteral("the address is empty")};
    return record(QStringLiteral("Navigate ") + address);
}

Status FakePane::Navigate2(const QString &address, const QByteArray &postData, const QString &headers)
{
    return record(QStringLiteral("Navigate2 %1|%2|%3").arg(address, QString::fromLatin1(postData), headers));
}

void FakePane::FindText(const QString &text, bool backward)
{
    // FindText and setSilent log directly and cannot be made to fail.
    calls.append(QStringLiteral("FindText %1%2").arg(text, backward ? QStringLiteral(" backward") : QString()));
}

void FakePane::setSilent(bool silent)
{
    m_silent = silent;
    calls.append(QStringLiteral("Silent %1").arg(silent ? QStringLiteral("true") : QStringLiteral("false")));
}

void FakePane::setLocation(const QString &url, const QString &title)
{
    m_url = url;
    m_title = title;
}

PaneFactory FakePanes::factory()
{
    return [this](PaneRole role, QWidget *parent) -> BrowserPane * {
        auto *pane = new FakePane(role, parent);
        (role == PaneRole::Service ? service : auction) = pane;
        return pane;
    };
}
