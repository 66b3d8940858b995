// The page's side of the browser backend: a table of the DOM objects the peers hold (a peer
// knows an object by its number), the event listeners that report to the peers, and the few
// facts of the page the backend asks for. Texts cross as UTF-16 code units, unchanged: a
// JavaScript string and a UnicodeString are the same sequence.
var nejiDom = {
  objects: [null],
  unused: [],
  keep: function (object) {
    var handle = nejiDom.unused.length ? nejiDom.unused.pop() : nejiDom.objects.length;
    nejiDom.objects[handle] = object;
    return handle;
  },
  get: function (handle) { return nejiDom.objects[handle]; },
  // The page's first frame (index.html, made by scripts/prerender-web.py from what the program
  // made at its start): each of its elements carries the key the program made it under (the
  // control's name and the element's part, data-neji), and the program, asking for an element
  // under that key again, takes it over instead of making a new one. An element asked for
  // without a key (the message box), or under a key the frame does not have, is made new,
  // whatever the order in which the program makes them. The build's run marks every element it
  // makes with its key (nejiPrerendering).
  firstFrame: null,
  create: function (tag, key) {
    if (!nejiDom.firstFrame) {
      nejiDom.firstFrame = new Map();
      document.querySelectorAll('#neji-app [data-neji]').forEach(function (e) { nejiDom.firstFrame.set(e.dataset.neji, e); });
    }
    var element = key ? nejiDom.firstFrame.get(key) : null;
    if (element && element.localName === tag) nejiDom.firstFrame.delete(key);
    else element = document.createElement(tag);
    if (window.nejiPrerendering && key) element.dataset.neji = key;
    return element;
  },
  // started: whether the program has its form. One that could not make it (an error at its
  // start, which its message box tells) leaves no first frame that looks as if it would work.
  endTakeOver: function (started) {
    if (window.nejiPrerendering) return;
    (nejiDom.firstFrame || new Map()).forEach(function (e) { e.remove(); });
    nejiDom.firstFrame = new Map();
    // Without their keys the first frame's style rules no longer apply: the program's own
    // styles (the same) are the elements' now.
    document.querySelectorAll('#neji-app [data-neji]').forEach(function (e) { e.removeAttribute('data-neji'); });
    // The names of the double-size drawings that came (start.js asks the service worker to
    // keep them).
    if (started) window['nejiDrawnFiles'] = nejiDom.fetchDrawings();
    if (window.nejiStart) {
      window.nejiStart.ready(started);
    } else {
      var app = document.getElementById('neji-app');
      if (app) app.removeAttribute('inert');
    }
  },
  release: function (handle) {
    if (handle > 0 && nejiDom.objects[handle] !== undefined) {
      nejiDom.objects[handle] = undefined;
      nejiDom.unused.push(handle);
    }
  },
  // A string from UTF-16 code units in the program's memory.
  text: function (pointer, length) {
    var s = '';
    for (var i = 0; i < length; i += 4096)
      s += String.fromCharCode.apply(null, HEAPU16.subarray((pointer >> 1) + i, (pointer >> 1) + Math.min(length, i + 4096)));
    return s;
  },
  // A string copied into the program's memory: the pointer (the caller frees it), its length
  // written to lengthOut. A string the program has no memory for (a paste of hundreds of
  // megabytes) arrives as no text: null, length 0.
  toProgram: function (s, lengthOut) {
    s = s == null ? '' : String(s);
    var pointer = _malloc(2 * s.length + 2);
    if (!pointer) {
      HEAP32[lengthOut >> 2] = 0;
      return 0;
    }
    for (var i = 0; i < s.length; ++i) HEAPU16[(pointer >> 1) + i] = s.charCodeAt(i);
    HEAPU16[(pointer >> 1) + s.length] = 0;
    HEAP32[lengthOut >> 2] = s.length;
    return pointer;
  },
  // A data: URL of bytes (a Uint8Array) of the given MIME type.
  dataUrl: function (type, bytes) {
    var parts = [];
    for (var i = 0; i < bytes.length; i += 8192)
      parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 8192)));
    return 'data:' + type + ';base64,' + btoa(parts.join(''));
  },
  listen: function (handle, type, id, capture) {
    var target = nejiDom.get(handle);
    var listener = function (event) {
      var e = nejiDom.keep(event);
      try {
        Module['_neji_dom_event'](id, e);
      } finally {
        nejiDom.release(e);
      }
    };
    target.addEventListener(type, listener, {capture: !!capture, passive: false});
    return nejiDom.keep(function () { target.removeEventListener(type, listener, {capture: !!capture}); });
  },
  // Focus requests while held (see TFocusHold): the element last asked for.
  focusHeld: false,
  heldFocus: null,
  focus: function (element) {
    if (nejiDom.focusHeld) nejiDom.heldFocus = element;
    else element.focus();
  },
  holdFocus: function (hold) {
    nejiDom.focusHeld = hold;
    var element = nejiDom.heldFocus;
    nejiDom.heldFocus = null;
    if (!hold && element && element.isConnected && document.activeElement !== element)
      element.focus({preventScroll: true});
  },
  later: function (id) {
    setTimeout(function () { Module['_neji_dom_later'](id); }, 0);
  },
  measureCanvas: null,
  measureFont: null,
  measure: function (font, s) {
    if (!nejiDom.measureCanvas) nejiDom.measureCanvas = document.createElement('canvas').getContext('2d');
    var context = nejiDom.measureCanvas;
    // Setting the font parses it again, even when it has not changed.
    if (nejiDom.measureFont !== font) {
      context.font = font;
      nejiDom.measureFont = font;
    }
    var m = context.measureText(s);
    var height = m.fontBoundingBoxAscent + m.fontBoundingBoxDescent;
    return [Math.ceil(m.width), Math.ceil(height || 0)];
  },
  decimalSeparator: function () {
    try {
      var parts = new Intl.NumberFormat(navigator.language).formatToParts(1.5);
      for (var i = 0; i < parts.length; ++i)
        if (parts[i].type === 'decimal') return parts[i].value;
    } catch (e) {
    }
    return '.';
  },
};
// The double-size drawings are files of the site beside the module (nejiPageResources, made
// by the build). Only a display of nejiDoubleSizeRatio device pixels per CSS pixel or more
// shows them (the build writes the scale from which the program's UseDoubleSizePicture
// chooses them): there they are fetched once the program has started, so that they do not
// hold up its start on a slow link, and handed to it as they come (the drawing shown so far is
// the single-size one); elsewhere they are never fetched. One that cannot be had, or has not
// come within a few seconds (a server that stalls), leaves the single-size drawing.
nejiDom.fetchDrawings = function () {
  if ((window.devicePixelRatio || 1) < nejiDoubleSizeRatio || !nejiPageResources.length) return Promise.resolve([]);
  return Promise.all(nejiPageResources.map(function (name) {
    var options = AbortSignal.timeout ? {signal: AbortSignal.timeout(5000)} : {};
    return fetch(name, options).then(function (response) {
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      return response.arrayBuffer();
    }).then(function (buffer) {
      var bytes = new Uint8Array(buffer);
      var label = new TextEncoder().encode(name);
      var namePointer = _malloc(label.length + 1);
      var data = _malloc(Math.max(1, bytes.length));
      if (!namePointer || !data) {  // no memory for it
        _free(namePointer);
        _free(data);
        return null;
      }
      HEAPU8.set(label, namePointer);
      HEAPU8[namePointer + label.length] = 0;
      HEAPU8.set(bytes, data);
      try {
        Module['_neji_add_double_size'](namePointer, data, bytes.length);  // frees data
      } finally {
        _free(namePointer);
      }
      return name;
    }).catch(function (error) {
      console.warn('The drawing ' + name + ' could not be fetched:', error);
      return null;
    });
  })).then(function (names) { return names.filter(Boolean); });
};
