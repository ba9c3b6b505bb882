// rules.h -- the version of the rules of play
#pragma once

// Raised whenever anything that decides how a game plays changes (speeds, timings, hits, the
// clock, the cars' steering, the input's meaning): a replay recorded under other rules is
// never played, as it would not play the same.
enum { GAME_RULES_VERSION = 1 };
