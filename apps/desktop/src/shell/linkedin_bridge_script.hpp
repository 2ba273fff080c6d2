/*
 * Wraps the page's `fetch` and `XMLHttpRequest.open` so that requested addresses containing
 * `/voyager/api/` are noted, up to 60 distinct ones with the oldest dropped first. An operation
 * enters through `run`, which marks its id as started, waits about 20 seconds at most for a ready
 * page before a fetch or download, performs the operation and hands the result to `report`.
 * `report` sends it to the shell as `linkedin_report_result` and, if that fails, leaves it in a
 * window property named after the id. `voyagerFetch` uses the `fetch` saved before wrapping, and
 * while its request is in flight `selfCalls` pauses the recording.
 */
#pragma once
// The bridge script, injected at document start into every LinkedIn page and evaluated again
// before every bridge call. It installs `__pyloLi`, records which internal API paths LinkedIn's
// own front end requests, and runs the bridge operations inside the page's own session.
// The placeholder below stands for LinkedIn's domain as a JSON string.
#include <string_view>

namespace pylo::shell {

// Has to be replaced before the script is evaluated, and by a quoted string, because it stands as
// a bare expression: with `"example.com"` the line becomes `var DOMAIN = "example.com";`. Left in
// place it would be an undefined identifier, and the script would stop with a ReferenceError
// before it hooks anything or defines `__pyloLi`. The domain must be in lower case, since
// `isSignedInAddress` looks for it in a lowercased address.
inline constexpr std::string_view kLinkedinBridgeDomainPlaceholder = "__PYLO_LINKEDIN_DOMAIN__";

// Evaluating it again in the same page returns at the first check, so recorded addresses and
// started ids survive. `voyagerFetch` retries once, after 1.5 seconds, when the request throws; an
// HTTP error status is answered without a retry, and a body that is not JSON becomes null.
// Downloads are converted in pieces of 0x8000 bytes because one `fromCharCode` call with a whole
// image could exceed the engine's argument limit. `verifyLogin` needs both a token and a signed-in
// address before it asks the server; then 429 keeps `loggedIn` true, while 401 or 403 makes it
// false.
inline constexpr std::string_view kLinkedinBridgeScript = R"js((function () {
  'use strict';
  if (window.__pyloLi) return;

  var DOMAIN = __PYLO_LINKEDIN_DOMAIN__;
  var MAX_OBSERVED = 60;
  var CHUNK = 0x8000;
  var AUTH_MARKERS = ['/login', '/checkpoint', '/authwall', '/challenge', '/signup', '/uas/login',
    '/uas/authenticate', 'session_redirect'];
  var SIGNED_IN_MARKERS = ['/feed', '/mynetwork', '/in/', '/messaging', '/notifications', '/jobs', '/voyager/',
    '/preload/'];
  var OBSERVED = [];
  var selfCalls = 0;
  // Ids of the calls this page has run: the shell gives a waiting call to every new page, which
  // may be the page that already runs it.
  var STARTED = Object.create(null);
  var pageFetch = typeof window.fetch === 'function' ? window.fetch : null;

  function containsAny(text, markers) {
    for (var i = 0; i < markers.length; i++) if (text.indexOf(markers[i]) !== -1) return true;
    return false;
  }
  function isAuthAddress(href) { return containsAny(String(href).toLowerCase(), AUTH_MARKERS); }
  function isSignedInAddress(href) {
    var lower = String(href).toLowerCase();
    return lower.indexOf(DOMAIN) !== -1 && !isAuthAddress(lower) && containsAny(lower, SIGNED_IN_MARKERS);
  }

  // Only addresses are kept, never what is sent or answered.
  function record(address) {
    try {
      if (selfCalls > 0) return;
      var text = String(address);
      if (text.indexOf('/voyager/api/') === -1) return;
      if (text.indexOf('http') === 0) text = text.replace(/^https?:\/\/[^\/]*/, '');
      if (OBSERVED.indexOf(text) !== -1) return;
      OBSERVED.push(text);
      if (OBSERVED.length > MAX_OBSERVED) OBSERVED.shift();
    } catch (e) { /* recording never disturbs the request */ }
  }

  if (pageFetch && !pageFetch.__pyloHooked) {
    var hookedFetch = function (input) {
      try {
        var address = typeof input === 'string' ? input : input && input.url;
        if (address !== undefined && address !== null) record(address);
      } catch (e) { /* ignored */ }
      return pageFetch.apply(this, arguments);
    };
    hookedFetch.__pyloHooked = true;
    window.fetch = hookedFetch;
  }
  var xhrProto = window.XMLHttpRequest && window.XMLHttpRequest.prototype;
  if (xhrProto && typeof xhrProto.open === 'function' && !xhrProto.open.__pyloHooked) {
    var pageOpen = xhrProto.open;
    var hookedOpen = function (method, address) {
      try { record(address); } catch (e) { /* ignored */ }
      return pageOpen.apply(this, arguments);
    };
    hookedOpen.__pyloHooked = true;
    xhrProto.open = hookedOpen;
  }

  function csrfToken() {
    var match = /(?:^|;\s*)JSESSIONID="?([^";]+)/.exec(String(document.cookie || ''));
    return match ? match[1] : '';
  }

  function sleep(ms) { return new Promise(function (resolve) { setTimeout(resolve, ms); }); }

  function voyagerInit() {
    return {
      method: 'GET',
      credentials: 'include',
      headers: {
        accept: 'application/vnd.linkedin.normalized+json+2.1',
        'csrf-token': csrfToken(),
        'x-restli-protocol-version': '2.0.0',
        'x-li-lang': 'en_US'
      }
    };
  }

  // Relative to the page, so the request stays same-origin and needs no preflight.
  async function voyagerFetch(path) {
    if (!csrfToken()) return { ok: false, code: 'not_logged_in', status: 0, body: null, text: 'no csrf' };
    var response;
    selfCalls++;
    try {
      try {
        response = await pageFetch.call(window, path, voyagerInit());
      } catch (first) {
        await sleep(1500);
        response = await pageFetch.call(window, path, voyagerInit());
      }
    } finally {
      selfCalls--;
    }
    var text = await response.text();
    var body = null;
    if (text) {
      try { body = JSON.parse(text); } catch (e) { body = null; }
    }
    return { ok: response.ok, status: response.status, body: body, text: text.slice(0, 2000) };
  }

  async function downloadAsBase64(url) {
    var response = await pageFetch.call(window, url, { credentials: 'include' });
    if (!response.ok) return { ok: false, status: response.status };
    var bytes = new Uint8Array(await response.arrayBuffer());
    var binary = '';
    for (var i = 0; i < bytes.length; i += CHUNK) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + CHUNK));
    return { ok: true, contentType: response.headers.get('content-type') || 'image/jpeg', base64: btoa(binary) };
  }

  async function verifyLogin(opts) {
    var href = String(location.href);
    var hasCsrf = csrfToken() !== '';
    var urlLooksLoggedIn = isSignedInAddress(href);
    var result = { ok: true, loggedIn: false, href: href, hasCsrf: hasCsrf, urlLooksLoggedIn: urlLooksLoggedIn,
      meOk: false, identity: null };
    if (!hasCsrf || !urlLooksLoggedIn) return result;
    if (opts && opts.skipMe) {
      result.loggedIn = true;
      return result;
    }
    try {
      var me = await voyagerFetch('/voyager/api/me');
      if (me.ok && me.body) {
        result.meOk = true;
        result.loggedIn = true;
        result.identity = me.body;
      } else if (me.status === 429 || me.status === 0) {
        result.loggedIn = true;  // a brief rate limit does not end a session
      } else if (me.status === 401 || me.code === 'not_logged_in') {
        result.loggedIn = false;
      } else {
        result.loggedIn = me.status >= 200 && me.status <= 399;
      }
    } catch (e) {
      result.loggedIn = true;  // address and token already looked signed in
    }
    return result;
  }

  // The bridge exists from document start, possibly on the blank page before LinkedIn's or while
  // the document still loads; a fetch then fails without reaching the network.
  function waitReady(limit) {
    var start = Date.now();
    return new Promise(function (resolve) {
      (function check() {
        if (String(location.hostname).indexOf(DOMAIN) !== -1 && document.readyState !== 'loading' && csrfToken()) {
          resolve(true);
        } else if (Date.now() - start > limit) {
          resolve(false);
        } else {
          setTimeout(check, 200);
        }
      })();
    });
  }

  async function report(id, payload) {
    var ipc = window.__PYLO_IPC__;
    if (ipc && typeof ipc.invoke === 'function') {
      try {
        await ipc.invoke('linkedin_report_result', { id: id, payload: payload });
        return;
      } catch (e) { /* falls back to the page store below */ }
    }
    try { window['__pylo_li_store_' + id] = payload; } catch (e) { /* nothing left to try */ }
  }

  async function run(op, args, id) {
    if (STARTED[id]) return;
    STARTED[id] = true;
    try {
      if (op === 'fetch' || op === 'download') await waitReady(20000);
      var result;
      if (op === 'ping') {
        result = await verifyLogin(args === null || args === undefined ? {} : args);
      } else if (op === 'fetch') {
        result = await voyagerFetch(args.path);
      } else if (op === 'observed') {
        var filter = args && args.contains ? String(args.contains).toLowerCase() : '';
        result = { ok: true, paths: OBSERVED.filter(function (p) { return p.toLowerCase().indexOf(filter) !== -1; }) };
      } else if (op === 'download') {
        result = await downloadAsBase64(args.url);
      } else {
        result = { ok: false, code: 'unknown_op' };
      }
      await report(id, result);
    } catch (e) {
      var message = e && e.message ? e.message : String(e);
      await report(id, { ok: false, code: 'parse_error',
        message: message + ' @' + location.origin + ' vis=' + document.visibilityState + ' ready=' + document.readyState });
    }
  }

  Object.defineProperty(window, '__pyloLi', {
    value: Object.freeze({
      csrfToken: csrfToken,
      observed: function () { return OBSERVED.slice(); },
      voyagerFetch: voyagerFetch,
      downloadAsBase64: downloadAsBase64,
      verifyLogin: verifyLogin,
      run: run
    })
  });
})();
)js";

}  // namespace pylo::shell
