// The browser side of the save folder (engine/store/browser_save.cpp): IndexedDB through
// emscripten's IDBFS, and localStorage for the moment the page goes away.
mergeInto(LibraryManager.library, {
  hv_save_mount__deps: ['$FS', '$IDBFS'],
  hv_save_mount: function (dirPtr) {
    var dir = UTF8ToString(dirPtr);
    try { FS.mkdir(dir); } catch (e) {}
    FS.mount(IDBFS, {}, dir);
    FS.syncfs(true, function (err) {
      // Files kept in localStorage as the page went away, newer than the database's copy.
      var restored = 0;
      var key = 'haulville-save:' + dir;
      try {
        var kept = JSON.parse(localStorage.getItem(key) || 'null');
        if (kept && kept.files) {
          Object.keys(kept.files).forEach(function (name) {
            var path = dir + '/' + name;
            var now = null;
            try { now = FS.stat(path); } catch (e) {}
            if (now && now.mtime.getTime() >= kept.stamp) return;
            var text = atob(kept.files[name]);
            var bytes = new Uint8Array(text.length);
            for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
            FS.writeFile(path, bytes);
            restored = 1;
          });
        }
        localStorage.removeItem(key);
      } catch (e) {}
      Module['_hv_browser_save_mounted'](err ? 0 : 1, restored);
    });
  },

  // Copies every changed file of the mounted folders into IndexedDB.
  hv_save_write__deps: ['$FS'],
  hv_save_write: function () {
    var started = Date.now();
    FS.syncfs(false, function (err) {
      if (!err) Module.hvSaveWrittenAt = started;
      Module['_hv_browser_save_written'](err ? 1 : 0);
    });
  },

  // localStorage writes at once: the files changed since the last finished write-out.
  hv_save_keep__deps: ['$FS'],
  hv_save_keep: function (dirPtr) {
    var dir = UTF8ToString(dirPtr);
    var since = Module.hvSaveWrittenAt || 0;
    try {
      var files = {};
      var count = 0;
      FS.readdir(dir).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var st = FS.stat(dir + '/' + name);
        if (!FS.isFile(st.mode) || st.size > 1048576 || st.mtime.getTime() < since) return;
        var b = FS.readFile(dir + '/' + name);
        var text = '';
        for (var i = 0; i < b.length; i += 32768) text += String.fromCharCode.apply(null, b.subarray(i, i + 32768));
        files[name] = btoa(text);
        ++count;
      });
      if (count) localStorage.setItem('haulville-save:' + dir, JSON.stringify({ stamp: Date.now(), files: files }));
    } catch (e) {}
  },
});
