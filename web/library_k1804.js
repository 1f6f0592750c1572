// The program's working folder in the browser: Emscripten's in-memory file
// system, mounted as IDBFS, with each change written through to IndexedDB at
// once and the folder read afresh before each listing. The C functions return
// 0 or an errno value; a refusal of the browser's storage is also shown on
// the page (Module.k1804Page.storageFailed).
mergeInto(LibraryManager.library, {
  $K1804Folder__deps: ['$FS', '$IDBFS', '$PATH', '$PATH_FS'],
  $K1804Folder__postset: 'Module["k1804Folder"] = K1804Folder;',
  $K1804Folder: {
    mountPoint: '/k1804',
    seedDir: '/seed',
    seededKey: 'k1804.seeded',
    // Paths whose latest contents IndexedDB refused: a listing must not take
    // them away because IndexedDB does not have them.
    unsaved: {},
    // IndexedDB refused from the start (a private window, storage switched
    // off): the folder lives for this visit only, and the page has said so.
    refused: false,

    inFolder: function(path) {
      var mount = K1804Folder.mountPoint;
      return path === mount || path.startsWith(mount + '/');
    },
    absolute: function(path) { return PATH_FS.resolve(path); },
    db: function() {
      return new Promise(function(resolve, reject) {
        IDBFS.getDB(K1804Folder.mountPoint, function(err, db) { err ? reject(err) : resolve(db); });
      });
    },
    report: function(err) {
      var text = (err && (err.message || err.name)) || String(err);
      if (Module.k1804Page && Module.k1804Page.storageFailed) Module.k1804Page.storageFailed(text);
      return 5;  // EIO: the program reports a write fault
    },
    // The folders between the mount point and path, outermost first.
    parents: function(path) {
      var list = [];
      var dir = PATH.dirname(path);
      while (K1804Folder.inFolder(dir) && dir !== K1804Folder.mountPoint) {
        list.unshift(dir);
        dir = PATH.dirname(dir);
      }
      return list;
    },
    localEntry: function(path) {
      var entry = null;
      IDBFS.loadLocalEntry(path, function(err, e) { if (!err) entry = e; });
      return entry;
    },
    // Stores the paths (with their folders) and deletes the others, in one
    // transaction; resolves with 0 once IndexedDB has committed it.
    write: async function(stores, removes) {
      stores = stores.map(K1804Folder.absolute).filter(K1804Folder.inFolder);
      removes = removes.map(K1804Folder.absolute).filter(K1804Folder.inFolder);
      if (K1804Folder.refused || (!stores.length && !removes.length)) return 0;
      try {
        var db = await K1804Folder.db();
        await new Promise(function(resolve, reject) {
          var transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
          var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
          transaction.oncomplete = function() { resolve(); };
          transaction.onerror = function(e) { e.preventDefault(); reject(transaction.error || e.target.error); };
          transaction.onabort = function() { reject(transaction.error || new Error('the storage refused the file')); };
          var seen = {};
          stores.forEach(function(path) {
            K1804Folder.parents(path).concat([path]).forEach(function(p) {
              if (seen[p]) return;
              seen[p] = true;
              var entry = K1804Folder.localEntry(p);
              if (entry) store.put(entry, p);
            });
          });
          removes.forEach(function(path) { store.delete(path); });
        });
      } catch (err) {
        stores.forEach(function(p) { K1804Folder.unsaved[p] = true; });
        return K1804Folder.report(err);
      }
      stores.forEach(function(p) { delete K1804Folder.unsaved[p]; });
      removes.forEach(function(p) { delete K1804Folder.unsaved[p]; });
      return 0;
    },
    // Makes the folder in memory what IndexedDB holds: what another tab
    // saved appears, what it deleted goes.
    populate: async function() {
      if (K1804Folder.refused) return 0;
      try {
        var local = await new Promise(function(resolve, reject) {
          IDBFS.getLocalSet({mountpoint: K1804Folder.mountPoint}, function(err, set) { err ? reject(err) : resolve(set); });
        });
        var remote = await new Promise(function(resolve, reject) {
          IDBFS.getRemoteSet({mountpoint: K1804Folder.mountPoint}, function(err, set) { err ? reject(err) : resolve(set); });
        });
        var newer = Object.keys(remote.entries).filter(function(path) {
          var here = local.entries[path];
          return K1804Folder.inFolder(path) && !K1804Folder.unsaved[path] &&
                 (!here || here.timestamp.getTime() !== remote.entries[path].timestamp.getTime());
        }).sort();
        var gone = Object.keys(local.entries).filter(function(path) {
          return !remote.entries[path] && !K1804Folder.unsaved[path];
        }).sort().reverse();
        if (newer.length) {
          var entries = await new Promise(function(resolve, reject) {
            var transaction = remote.db.transaction([IDBFS.DB_STORE_NAME], 'readonly');
            var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
            var found = {};
            transaction.oncomplete = function() { resolve(found); };
            transaction.onerror = function(e) { e.preventDefault(); reject(transaction.error); };
            newer.forEach(function(path) {
              store.get(path).onsuccess = function(event) { found[path] = event.target.result; };
            });
          });
          newer.forEach(function(path) {
            if (entries[path]) IDBFS.storeLocalEntry(path, entries[path], function() {});
          });
        }
        gone.forEach(function(path) { IDBFS.removeLocalEntry(path, function() {}); });
        return 0;
      } catch (err) {
        return K1804Folder.report(err);
      }
    },
    // The first visit: the examples and the labs' tasks the site came with.
    seed: async function() {
      var firstVisit = true;
      try { firstVisit = !localStorage.getItem(K1804Folder.seededKey); } catch (e) {}
      if (!firstVisit) return 0;
      var added = [];
      var copy = function(from, to) {
        FS.readdir(from).forEach(function(name) {
          if (name === '.' || name === '..') return;
          var source = from + '/' + name, target = to + '/' + name;
          if (FS.isDir(FS.stat(source).mode)) {
            try { FS.mkdir(target); } catch (e) {}
            copy(source, target);
          } else if (!FS.analyzePath(target).exists) {
            FS.writeFile(target, FS.readFile(source));
            added.push(target);
          }
        });
      };
      if (FS.analyzePath(K1804Folder.seedDir).exists) copy(K1804Folder.seedDir, K1804Folder.mountPoint);
      var error = await K1804Folder.write(added, []);
      if (!error && !K1804Folder.refused) try { localStorage.setItem(K1804Folder.seededKey, '1'); } catch (e) {}
      return error;
    },
  },

  k1804_folder_mount__deps: ['$K1804Folder'],
  k1804_folder_mount: function(mountPoint) {
    var path = UTF8ToString(mountPoint);
    K1804Folder.mountPoint = path;
    try { FS.mkdir(path); } catch (e) {}
    FS.mount(IDBFS, {}, path);
    return 0;
  },
  k1804_folder_populate__deps: ['$K1804Folder'],
  k1804_folder_populate: function() {
    return Asyncify.handleSleep(function(wakeUp) { K1804Folder.populate().then(wakeUp); });
  },
  k1804_folder_store__deps: ['$K1804Folder'],
  k1804_folder_store: function(path) {
    var p = UTF8ToString(path);
    return Asyncify.handleSleep(function(wakeUp) { K1804Folder.write([p], []).then(wakeUp); });
  },
  k1804_folder_rename__deps: ['$K1804Folder'],
  k1804_folder_rename: function(from, to) {
    var f = UTF8ToString(from), t = UTF8ToString(to);
    return Asyncify.handleSleep(function(wakeUp) { K1804Folder.write([t], [f]).then(wakeUp); });
  },
  k1804_folder_remove__deps: ['$K1804Folder'],
  k1804_folder_remove: function(path) {
    var p = UTF8ToString(path);
    return Asyncify.handleSleep(function(wakeUp) { K1804Folder.write([], [p]).then(wakeUp); });
  },
  k1804_folder_seed__deps: ['$K1804Folder'],
  k1804_folder_seed: function() {
    return Asyncify.handleSleep(function(wakeUp) { K1804Folder.seed().then(wakeUp); });
  },
});
