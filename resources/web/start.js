// Makes the site work offline after the first visit: the service worker (sw.js, beside this
// file) keeps a copy of every file of the site. Paths are relative, so the site runs from any
// folder of any static server.
'use strict';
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
      Promise.resolve(window.nejiDrawnFiles || []).then(function (drawn) {
        if (drawn.length) return navigator.serviceWorker.ready.then(function (ready) {
          if (ready.active) ready.active.postMessage({type: 'keep-drawn', paths: drawn});
        });
      });
    }).catch(function (error) {
      console.warn('The page will not work offline:', error);
    });
  });
}
