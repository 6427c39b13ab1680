#include "app/warmup.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QtGlobal>
#ifdef TARNWICK_HAVE_DBUS
#include <QDBusConnection>
#endif

StartupWarmUp::StartupWarmUp()
    : m_thread([] {
          for (const QFont::StyleHint hint : {QFont::AnyStyle, QFont::Serif, QFont::SansSerif, QFont::TypeWriter,
                                              QFont::Monospace, QFont::Cursive, QFont::Fantasy}) {
              QFont font;
              font.setStyleHint(hint);
              (void)font.defaultFamily();
          }
          // The fallback fonts of the widgets' font, which Qt keeps for every
          // thread. (The font itself it loads again on the main thread: Qt
          // keeps loaded fonts per thread.)
          (void)QFontMetrics(QGuiApplication::font()).horizontalAdvance(QLatin1Char('T'));
#ifdef TARNWICK_HAVE_DBUS
          // The session bus, which the accessibility bridge asks for on the
          // main thread as the window's first controls are made, and waits
          // for: connecting takes a few round trips, and where no bus runs
          // the D-Bus library first tries to start one (a fork and exec that
          // fails some twenty milliseconds later). Qt shares one connection
          // between all threads, so the bridge finds it made.
          (void)QDBusConnection::sessionBus().isConnected();
#endif
      })
{
}

StartupWarmUp::~StartupWarmUp()
{
    m_thread.join();
}

void settleEngineEnvironment()
{
    qputenv("force_s3tc_enable", "true");
}
