// Starts the program, and makes the site work offline after the first visit: the service worker (sw.js, beside this
// file) keeps a copy of every file of the site. Paths are relative, so the site runs from any
// folder of any static server.
'use strict';
// The program (NejiKikaku.js, which fetches its module) is loaded once the page's first frame
// (written into index.html by the build) has been painted with its drawing: the drawing does
// not share the network with the module, and the program, which takes that frame over, does
// not hold up its painting. A drawing that has not come within a second is not waited for.
var nejiProgramLoaded = new Promise(function (resolve) {
  var load = function () {
    // The module is fetched while the script that compiles it arrives and runs.
    var module = document.createElement('link');
    module.rel = 'preload';
    module.as = 'fetch';
    module.type = 'application/wasm';
    module.crossOrigin = 'anonymous';
    module.href = 'NejiKikaku.wasm';
    document.head.appendChild(module);
    var script = document.createElement('script');
    script.src = 'NejiKikaku.js';
    script.onload = resolve;
    document.head.appendChild(script);
  };
  var drawing = document.querySelector('#neji-app[inert] img[src]');
  if (!drawing) {
    load();
    return;
  }
  var started = false;
  var start = function () {
    if (started) return;
    started = true;
    setTimeout(load, 0);
  };
  // The browser tells when the drawing's frame is on the screen (its largest paint); one that
  // does not, when the drawing is decoded, and a frame later.
  var types = (window.PerformanceObserver && PerformanceObserver.supportedEntryTypes) || [];
  if (types.indexOf('largest-contentful-paint') >= 0) {
    var observer = new PerformanceObserver(function (list) {
      if (list.getEntries().some(function (e) { return e.element === drawing; })) {
        observer.disconnect();
        start();
      }
    });
    observer.observe({type: 'largest-contentful-paint', buffered: true});
  } else {
    drawing.decode().then(function () { requestAnimationFrame(start); }, start);
  }
  setTimeout(start, 1000);
});
// Registered once the page has loaded, so that it does not compete with the program's start.
if ('serviceWorker' in navigator && window.isSecureContext) {
  window.addEventListener('load', function () {
    navigator.serviceWorker.register('sw.js').then(function (registration) {
      // A new version's worker waits until this page has loaded all its files (now), then
      // takes over: the next load is the new version.
      var takeOver = function (worker) {
        if (!worker) return;
        if (worker.state === 'installed') worker.postMessage({type: 'take-over'});
        else if (worker.state === 'installing')
          worker.addEventListener('statechange', function () {
            if (worker.state === 'installed') worker.postMessage({type: 'take-over'});
          });
      };
      takeOver(registration.waiting);
      takeOver(registration.installing);
      registration.addEventListener('updatefound', function () { takeOver(registration.installing); });
      // The double-size drawings this screen shows are kept for the next visit too.
      nejiProgramLoaded.then(function () { return window.nejiDrawnFiles || []; }).then(function (drawn) {
        if (drawn.length) return navigator.serviceWorker.ready.then(function (ready) {
          if (ready.active) ready.active.postMessage({type: 'keep-drawn', paths: drawn});
        });
      });
    }).catch(function (error) {
      console.warn('The page will not work offline:', error);
    });
  });
}
