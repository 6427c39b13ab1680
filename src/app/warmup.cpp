#include "app/warmup.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QtGlobal>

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
