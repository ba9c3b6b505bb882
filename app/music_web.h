// music_web.h -- the browser's music, made in the page (see music_web.cpp)
#pragma once

// Makes WAV_MUSIC findable by Res_find, synthesised here (about half a second in a page);
// true when it is there.
bool MusicWeb_make();
