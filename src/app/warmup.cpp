#include "app/warmup.h"

#include <QFont>
#include <QImageReader>

StartupWarmUp::StartupWarmUp()
    : m_thread([] {
          for (const QFont::StyleHint hint : {QFont::AnyStyle, QFont::Serif, QFont::SansSerif, QFont::TypeWriter,
                                              QFont::Monospace, QFont::Cursive, QFont::Fantasy}) {
              QFont font;
              font.setStyleHint(hint);
              (void)font.defaultFamily();
          }
          // Loads every image plugin, and hands them to the main thread.
          (void)QImageReader::supportedImageFormats();
      })
{
}

StartupWarmUp::~StartupWarmUp()
{
    m_thread.join();
}
