// The pixels a texture is made from, kept beside it so the texture can be made again.
#pragma once

struct BITMAP;
struct TextureEntry;

// Keeps in the entry a copy of the picture padded with transparent pixels to sides that are
// powers of two, and sets the entry's size and the part of the texture the picture covers.
// Throws `failure` when the copy cannot be made.
void keepPaddedPixels(TextureEntry& entry, BITMAP* picture, const char* failure);
