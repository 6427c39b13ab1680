#pragma once

#include <QtGlobal>

// The program's pictures as pixels, made from its SVG files at build time
// (src/tools/embedpictures.cpp): premultiplied ARGB, one 32-bit word a pixel,
// row after row.
struct EmbeddedPixels
{
    int size; // width and height
    const quint32 *argb;
};

struct EmbeddedPicture
{
    const char *name;
    const EmbeddedPixels *sizes;
    int sizeCount;
};

extern const EmbeddedPicture kEmbeddedPictures[];
extern const int kEmbeddedPictureCount;
