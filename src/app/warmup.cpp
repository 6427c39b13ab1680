#include "app/warmup.h"

#include <QFont>

StartupWarmUp::StartupWarmUp()
    : m_thread([] {
          for (const QFont::StyleHint hint : {QFont::AnyStyle, QFont::Serif, QFont::SansSerif, QFont::TypeWriter,
                                              QFont::Monospace, QFont::Cursive, QFont::Fantasy}) {
              QFont font;
              font.setStyleHint(hint);
              (void)font.defaultFamily();
          }
      })
{
}

StartupWarmUp::~StartupWarmUp()
{
    m_thread.join();
}
