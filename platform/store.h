// store.h -- saved files handed to lasting storage
#pragma once

// Called after the best times were saved. In a browser the game's folder lives in memory:
// this writes it to the site's storage (IndexedDB) in the background. Nothing elsewhere,
// where a saved file is on disk already.
void Store_afterSave();
