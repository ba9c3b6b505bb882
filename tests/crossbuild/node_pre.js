// node_pre.js -- the game under node works in the current folder: the machine's files are
// mounted (NODEFS; emscripten's raw node files cannot sync a file, which the game does) and
// relative paths are the machine's.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/host');
  FS.mount(NODEFS, { root: '/' }, '/host');
  FS.chdir('/host' + process.cwd());
});

// And the page around the game, as far as a headless bot game needs it:
// no site storage to write the best times back to, no gamepads, and a window and a document
// that take event listeners and never call them (SDL's joysticks and the game's page hooks
// register some; a headless game gets no events from a page).
Module['storeAfterSave'] = function () {};
Module['storeBegin'] = async function () { return 0; };
Module['storeEnd'] = async function () {};
Module['awaitPlayer'] = function () { return Promise.resolve(); };
(function () {
  var target = function () {
    return { addEventListener: function () {}, removeEventListener: function () {} };
  };
  if (typeof navigator === 'undefined') globalThis.navigator = { getGamepads: function () { return []; } };
  if (typeof window === 'undefined') globalThis.window = target();
  if (typeof document === 'undefined') {
    var d = target();
    d.querySelector = function () { return null; };
    globalThis.document = d;
  }
})();
