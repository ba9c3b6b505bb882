// node_pre.js -- the page's side of the game, as far as a headless bot game under node needs
// it: no site storage to write the best times back to, no gamepads.
Module['storeAfterSave'] = function () {};
Module['awaitPlayer'] = function () { return Promise.resolve(); };
if (typeof navigator === 'undefined') globalThis.navigator = { getGamepads: function () { return []; } };
