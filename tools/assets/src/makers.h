// The makers of the asset files, one per concern; each writes its files into the output directory.
#ifndef ASSETS_MAKERS_H
#define ASSETS_MAKERS_H

#include <string>

// The archer, the tiles, the target and the menu cursor.
bool MakeSprites(const std::string& out);
// The level background with its key legend, the title, credits and level selection pictures.
bool MakePictures(const std::string& out);
// The 16 x 16 glyph grid of the game font.
bool MakeFont(const std::string& out);
// The two sound cues and the music track.
bool MakeSounds(const std::string& out);

#endif
