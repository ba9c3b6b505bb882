// pre.js -- the game's side of the page: where the best times live, and the waits on the page
//
// The game keeps its best times in the folder it starts in, as on the desktop. Here that
// folder is the site's storage (IndexedDB): it is read before the game starts. Other pages
// of the site (tabs) share that storage, each with its own copy of the folder in memory: a
// save therefore takes a lock every page of the site takes (the Web Locks API), reads the
// stored folder again, lets the game merge its new rows into the table found there, writes
// the folder back and lets go. A page that saves nothing writes nothing. Clearing the site's
// data clears the best times.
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

Module['storeSaves'] = 0;    // writes to the site's storage started
Module['storePending'] = 0;  // saves begun and not yet written
var storeLock = 'walzenritt-store';
var storeRelease = null;     // lets go of the lock this page holds

// The folder from the site's storage (populate) or into it.
function storeSync(populate) {
  return new Promise(function (resolve) {
    FS.syncfs(populate, function (error) {
      if (error) {
        console.warn('Walzenritt: the best times could not be ' + (populate ? 'read from' : 'written to') +
          ' the site\'s storage', error);
      }
      resolve();
    });
  });
}

// Waits up to 3 s for the lock (0), else -3 (another page is saving). Without the Web Locks
// API (a page served over plain http from another machine) the save goes on unguarded.
Module['storeBegin'] = async function () {
  Module['storePending']++;
  if (navigator.locks) {
    var held = await new Promise(function (resolve) {
      navigator.locks.request(storeLock, { signal: AbortSignal.timeout(3000) }, function () {
        return new Promise(function (release) {
          storeRelease = release;
          resolve(true);
        });
      }).catch(function () { resolve(false); });
    });
    if (!held) {
      Module['storePending']--;
      return -3;
    }
  }
  await storeSync(true);
  return 0;
};

Module['storeEnd'] = async function (wrote) {
  if (wrote) {
    Module['storeSaves']++;
    await storeSync(false);
  }
  Module['storePending']--;
  if (storeRelease) {
    storeRelease();
    storeRelease = null;
  }
};
