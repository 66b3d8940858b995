// Makes the site work offline after the first visit: the service worker (sw.js, beside this
// file) keeps a copy of every file of the site. Paths are relative, so the site runs from any
// folder of any static server.
'use strict';
// Registered once the page has loaded, so that it does not compete with the program's start.
if ('serviceWorker' in navigator && window.isSecureContext) {
  window.addEventListener('load', function () {
    navigator.serviceWorker.register('sw.js').catch(function (error) {
      console.warn('The page will not work offline:', error);
    });
  });
}
