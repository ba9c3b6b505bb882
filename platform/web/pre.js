// pre.js -- the game's side of the page: where the best times live, and the waits on the page
//
// The game keeps its best times in the folder it starts in, as on the desktop. Here that
// folder is the site's storage (IndexedDB): it is read before the game starts, and written
// back after every save. Clearing the site's data clears the best times.
var walzenrittStore = '/walzenritt';
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir(walzenrittStore);
  FS.mount(IDBFS, {}, walzenrittStore);
  FS.chdir(walzenrittStore);
  addRunDependency('walzenritt-store');
  FS.syncfs(true, function (error) {
    if (error) console.warn('Walzenritt: the best times could not be read from the site\'s storage', error);
    removeRunDependency('walzenritt-store');
  });
});

// Writes the folder back to the site's storage. Saves that come while one is being written
// are written together after it.
Module['storeSaves'] = 0;      // writes started
Module['storePending'] = 0;    // saves not yet written
var storeBusy = false;
Module['storeAfterSave'] = function () {
  Module['storePending']++;
  if (storeBusy) return;
  storeBusy = true;
  (function write() {
    var covered = Module['storePending'];
    Module['storeSaves']++;
    FS.syncfs(false, function (error) {
      if (error) console.warn('Walzenritt: the best times could not be written to the site\'s storage', error);
      Module['storePending'] -= covered;
      if (Module['storePending'] > 0) write();
      else storeBusy = false;
    });
  })();
};
