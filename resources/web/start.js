// Starts the program and watches over its start; then makes the site work offline (the service
// worker, sw.js beside this file, keeps a copy of every file of the site). Paths are relative,
// so the site runs from any folder of any static server.
//
// The page's first frame (the form as the program makes it, written into index.html by the
// build) is painted from the page itself, inert and marked busy, with a short 読み込み中 above
// it: nothing in it takes a tap or a key until the program has taken it over, and a tap or a
// key meanwhile makes that word stand out, so that none is lost without the page saying so.
// If the program cannot start (its script or module does not load or compile, the browser has
// no WebAssembly, the start takes too long), the form goes and the page says so, in Japanese,
// with what to do.
'use strict';
var nejiStart = (function () {
  // After this long without the program the page says that the start is taking too long (and
  // goes on waiting: a program that comes after all still takes over).
  var SLOW_START = 20000;
  var app = document.getElementById('neji-app');
  var status = document.getElementById('neji-status');
  var notice = document.getElementById('neji-failure');
  var state = 'starting';  // then 'ready' or 'failed'
  var slowTimer = 0;
  // What the page tells of itself: the build of the module it runs (once compiled).
  var api = {ready: ready, fail: fail, moduleBuild: ''};

  // The notice of template id (a <template> of index.html, so that its text is the page's).
  function tell(id) {
    if (!notice) return;
    var template = document.getElementById(id);
    notice.replaceChildren(template ? template.content.cloneNode(true) : '');
    notice.hidden = false;
    notice.querySelectorAll('button[data-reload]').forEach(function (button) {
      button.addEventListener('click', function () { location.reload(); });
    });
  }
  function untell() {
    if (!notice) return;
    notice.hidden = true;
    notice.replaceChildren();
  }
  function busy(on) {
    if (status) status.hidden = !on;
    if (!app) return;
    app.toggleAttribute('inert', on);
    if (on) app.setAttribute('aria-busy', 'true');
    else app.removeAttribute('aria-busy');
  }

  // why: the notice's template (the program's own error box may have said why already).
  function fail(error, why) {
    if (state === 'ready' || state === 'failed') return;
    state = 'failed';
    clearTimeout(slowTimer);
    if (error) console.error('The program could not start:', error);
    busy(false);
    if (app) app.hidden = true;
    tell(why || (typeof WebAssembly === 'object' ? 'neji-cannot-start' : 'neji-no-webassembly'));
  }

  // The program has taken the first frame over (started), or could not make its form (its own
  // message box says why).
  function ready(started) {
    if (!started) {
      fail(null, 'neji-start-error');
      return;
    }
    if (state === 'ready') return;
    state = 'ready';
    clearTimeout(slowTimer);
    untell();
    if (app) app.hidden = false;
    busy(false);
    // When the form took input from here on (bench/web/bench_web.py reads it).
    if (performance.mark) performance.mark('neji-ready');
    afterLoad(registerWorker);
  }

  if (typeof WebAssembly !== 'object') {
    fail();
    return api;
  }
  slowTimer = setTimeout(function () {
    if (state !== 'starting') return;
    if (app) app.hidden = true;
    tell('neji-slow-start');
  }, SLOW_START);

  // A tap or a key before the program is there: the busy word stands out for a moment.
  var nudge = function (event) {
    if (state !== 'starting' || !status || event.target === notice || (notice && notice.contains(event.target))) return;
    status.classList.remove('neji-nudge');
    void status.offsetWidth;  // restarts the animation
    status.classList.add('neji-nudge');
  };
  document.addEventListener('pointerdown', nudge, true);
  document.addEventListener('keydown', nudge, true);
  // The focus the program gives at its start shows its ring from the first key on (neji.css).
  document.addEventListener('keydown', function () {
    document.documentElement.removeAttribute('data-neji-quiet-focus');
  }, {capture: true, once: true});

  // The first frame is painted: the browser tells when the drawing's frame is on the screen
  // (its largest paint); one that does not, when the drawing is decoded, and a frame later. A
  // drawing that has not come within a second is not waited for.
  var painted = new Promise(function (resolve) {
    var drawing = document.querySelector('#neji-app[inert] img[src]');
    if (!drawing) {
      resolve();
      return;
    }
    var types = (window.PerformanceObserver && PerformanceObserver.supportedEntryTypes) || [];
    if (types.indexOf('largest-contentful-paint') >= 0) {
      var observer = new PerformanceObserver(function (list) {
        if (list.getEntries().some(function (e) { return e.element === drawing; })) {
          observer.disconnect();
          resolve();
        }
      });
      observer.observe({type: 'largest-contentful-paint', buffered: true});
    } else {
      drawing.decode().then(function () { requestAnimationFrame(resolve); }, resolve);
    }
    setTimeout(resolve, 1000);
  });

  // The module is fetched and compiled as it arrives, from now on (index.html has asked for it
  // already); a server that does not give it its type is read whole first.
  var compiled = fetch('NejiKikaku.wasm', {credentials: 'same-origin'}).then(function (response) {
    if (!response.ok) throw new Error('NejiKikaku.wasm: ' + response.status + ' ' + response.statusText);
    var type = (response.headers.get('Content-Type') || '').split(';')[0].trim().toLowerCase();
    if (WebAssembly.compileStreaming && type === 'application/wasm') return WebAssembly.compileStreaming(response);
    return response.arrayBuffer().then(function (bytes) { return WebAssembly.compile(bytes); });
  });
  compiled.catch(fail);

  // The program's script (made by emscripten) reads what it is given from Module: it takes the
  // module compiled here. It is loaded once the first frame is on the screen, so that neither
  // its download nor its run holds up the painting of that frame, and runs main only then.
  window.Module = {
    instantiateWasm: function (imports, receive) {
      compiled.then(function (module) {
        if (!sameBuild(module)) return;
        return WebAssembly.instantiate(module, imports).then(function (instance) { receive(instance, module); });
      }).catch(fail);
      return {};
    },
    onAbort: fail,
    preRun: [function () {
      addRunDependency('neji-first-frame');
      painted.then(function () { removeRunDependency('neji-first-frame'); });
    }],
  };
  // The browser's number formats: its first answer (the program asks for the user's decimal
  // separator) costs a few tenths of a second on a slow phone, paid here while the module is on
  // its way rather than in the program's start.
  painted.then(function () {
    setTimeout(function () {
      try {
        new Intl.NumberFormat(navigator.language).formatToParts(1.5);
      } catch (e) {
      }
    }, 0);
  });
  var script = document.createElement('script');
  script.src = 'NejiKikaku.js';
  script.async = true;
  script.onerror = function () { fail(new Error('NejiKikaku.js did not load')); };
  painted.then(function () { document.head.appendChild(script); });

  // Whether the module and its script are of this page's build. A page that got files of
  // another build (a new version put on the server while it loaded) does not run them: it is
  // loaded again, once, which gives it one build's files.
  function sameBuild(module) {
    var build = nejiBuild();
    var sections = WebAssembly.Module.customSections(module, 'neji-build');
    var moduleBuild = sections.length ? new TextDecoder().decode(sections[0]) : '';
    api.moduleBuild = moduleBuild;
    if (moduleBuild === build && window.nejiModuleBuild === build) return true;
    var key = 'neji-reloaded-for-' + build;
    var reloaded = false;
    try {
      reloaded = sessionStorage.getItem(key) === '1';
      sessionStorage.setItem(key, '1');
    } catch (e) {
      reloaded = true;  // no storage: no second try, which could go on for ever
    }
    console.warn('The page (build ' + build + ') got the module of build ' + moduleBuild +
                 ' and its script of build ' + window.nejiModuleBuild + '.');
    if (reloaded) fail(new Error('the page and its module are of different builds'));
    else location.reload();
    return false;
  }

  function afterLoad(action) {
    if (document.readyState === 'complete') setTimeout(action, 0);
    else window.addEventListener('load', function () { setTimeout(action, 0); });
  }

  // Registered once the program has started, so that the worker's downloads never compete with
  // the program's own on a first visit.
  function registerWorker() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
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
      // The active worker makes sure its copy is whole (a cleared cache is filled again), and
      // keeps the double-size drawings this screen shows for the next visit too.
      Promise.resolve(window.nejiDrawnFiles || []).then(function (drawn) {
        return navigator.serviceWorker.ready.then(function (ready) {
          if (ready.active) ready.active.postMessage({type: 'page-ready', build: nejiBuild(), drawn: drawn});
        });
      });
    }).catch(function (error) {
      console.warn('The page will not work offline:', error);
    });
  }

  return api;
})();

// The build this page is of (index.html says it), which its worker and module must be of too.
function nejiBuild() {
  var meta = document.querySelector('meta[name="neji-build"]');
  return meta ? meta.content : '';
}
