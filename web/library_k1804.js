// The program's working folder in the browser: Emscripten's in-memory file
// system, mounted as IDBFS, with each change written through to IndexedDB at
// once, one file at a time, and the folder read afresh before each listing.
// IDBFS's own whole-folder sync is never used: it makes one tab's idea of
// the folder the truth and deletes what other tabs saved meanwhile.
//
// A second mount, the state directory, holds the backups of the memory; the
// program writes them with plain file calls, so the page stores each new or
// removed backup file after the fact (syncState).
//
// The C functions return 0, or 1 when IndexedDB failed; a refusal of the
// browser's storage is also shown on the page (Module.k1804Page.storageFailed).
mergeInto(LibraryManager.library, {
  $K1804Folder__deps: ['$FS', '$IDBFS', '$PATH', '$PATH_FS'],
  $K1804Folder__postset: 'Module["k1804Folder"] = K1804Folder;',
  $K1804Folder: {
    mountPoint: '/k1804',
    stateDir: '/k1804-state',
    seedDir: '/seed',
    seededKey: 'k1804.seeded',
    mounts: [],
    // Paths whose latest contents IndexedDB refused: a listing must not take
    // them away because IndexedDB does not have them.
    unsaved: {},
    // IndexedDB refused from the start (a private window, storage switched
    // off): the folder lives for this visit only, and the page has said so.
    refused: false,
    // The state directory as IndexedDB last had it from this page: path ->
    // modification time. Only what this page wrote or removed since is sent.
    knownState: null,
    stateQueue: null,  // the syncs in turn

    mountOf: function(path) {
      for (var i = 0; i < K1804Folder.mounts.length; ++i) {
        var mount = K1804Folder.mounts[i];
        if (path === mount || path.startsWith(mount + '/')) return mount;
      }
      return null;
    },
    inFolder: function(path) {
      var mount = K1804Folder.mountPoint;
      return path === mount || path.startsWith(mount + '/');
    },
    absolute: function(path) { return PATH_FS.resolve(path); },
    db: function(mount) {
      return new Promise(function(resolve, reject) {
        IDBFS.getDB(mount, function(err, db) { err ? reject(err) : resolve(db); });
      });
    },
    report: function(err) {
      var text = (err && (err.message || err.name)) || String(err);
      if (Module.k1804Page && Module.k1804Page.storageFailed) Module.k1804Page.storageFailed(text);
      return 1;
    },
    // The folders between the mount point and path, outermost first.
    parents: function(mount, path) {
      var list = [];
      var dir = PATH.dirname(path);
      while ((dir + '/').startsWith(mount + '/') && dir !== mount) {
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
    localSet: function(mount) {
      return new Promise(function(resolve, reject) {
        IDBFS.getLocalSet({mountpoint: mount}, function(err, set) { err ? reject(err) : resolve(set); });
      });
    },
    remoteSet: function(mount) {
      return new Promise(function(resolve, reject) {
        IDBFS.getRemoteSet({mountpoint: mount}, function(err, set) { err ? reject(err) : resolve(set); });
      });
    },
    // Stores the paths (with their folders) and deletes the others, in one
    // transaction of their mount's database; resolves with 0 once IndexedDB
    // has committed it, 1 when it refused.
    write: async function(stores, removes) {
      stores = stores.map(K1804Folder.absolute);
      removes = removes.map(K1804Folder.absolute);
      var mount = K1804Folder.mountOf(stores.concat(removes)[0] || '');
      stores = stores.filter(function(p) { return K1804Folder.mountOf(p) === mount; });
      removes = removes.filter(function(p) { return K1804Folder.mountOf(p) === mount; });
      if (K1804Folder.refused || !mount) return 0;
      try {
        var db = await K1804Folder.db(mount);
        await new Promise(function(resolve, reject) {
          var transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
          var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
          transaction.oncomplete = function() { resolve(); };
          transaction.onerror = function(e) { e.preventDefault(); reject(transaction.error || e.target.error); };
          transaction.onabort = function() { reject(transaction.error || new Error('the transaction was aborted')); };
          try {
            var seen = {};
            stores.forEach(function(path) {
              K1804Folder.parents(mount, path).concat([path]).forEach(function(p) {
                if (seen[p]) return;
                seen[p] = true;
                var entry = K1804Folder.localEntry(p);
                if (entry) store.put(entry, p);
              });
            });
            removes.forEach(function(path) { store.delete(path); });
          } catch (err) {
            try { transaction.abort(); } catch (e) {}
            reject(err);
          }
        });
      } catch (err) {
        stores.forEach(function(p) { K1804Folder.unsaved[p] = true; });
        return K1804Folder.report(err);
      }
      stores.forEach(function(p) { delete K1804Folder.unsaved[p]; });
      removes.forEach(function(p) { delete K1804Folder.unsaved[p]; });
      return 0;
    },
    // Makes the mount in memory what IndexedDB holds: what another tab saved
    // appears, what it deleted goes.
    populate: async function(mount) {
      if (K1804Folder.refused) return 0;
      try {
        var local = await K1804Folder.localSet(mount);
        var remote = await K1804Folder.remoteSet(mount);
        var newer = Object.keys(remote.entries).filter(function(path) {
          var here = local.entries[path];
          return K1804Folder.mountOf(path) === mount && !K1804Folder.unsaved[path] &&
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
        if (mount === K1804Folder.stateDir) K1804Folder.knownState = await K1804Folder.stateTimes();
        return 0;
      } catch (err) {
        return K1804Folder.report(err);
      }
    },
    stateTimes: async function() {
      var times = {};
      var local = await K1804Folder.localSet(K1804Folder.stateDir);
      Object.keys(local.entries).forEach(function(p) { times[p] = local.entries[p].timestamp.getTime(); });
      return times;
    },
    // Stores the backups the program wrote since the last call and removes
    // those it removed; those of other tabs stay as they are.
    syncState: function() {
      K1804Folder.stateQueue = (K1804Folder.stateQueue || Promise.resolve()).then(async function() {
        if (K1804Folder.refused || !K1804Folder.knownState) return;
        var known = K1804Folder.knownState;
        var now = await K1804Folder.stateTimes();
        var stores = Object.keys(now).filter(function(p) { return known[p] !== now[p]; }).sort();
        var removes = Object.keys(known).filter(function(p) { return !(p in now); });
        if (!stores.length && !removes.length) return;
        if ((await K1804Folder.write(stores, removes)) === 0) K1804Folder.knownState = now;
      }).catch(function() {});
      return K1804Folder.stateQueue;
    },
    // Copies the site's examples and labs' start files into the folder: on
    // the first visit only those missing (overwrite false), on request all.
    copySeed: async function(overwrite) {
      var added = [];
      var copy = function(from, to) {
        FS.readdir(from).forEach(function(name) {
          if (name === '.' || name === '..') return;
          var source = from + '/' + name, target = to + '/' + name;
          if (FS.isDir(FS.stat(source).mode)) {
            try { FS.mkdir(target); } catch (e) {}
            copy(source, target);
          } else if (overwrite || !FS.analyzePath(target).exists) {
            if (FS.analyzePath(target).exists && FS.isDir(FS.stat(target).mode)) return;
            FS.writeFile(target, FS.readFile(source));
            added.push(target);
          }
        });
      };
      if (FS.analyzePath(K1804Folder.seedDir).exists) copy(K1804Folder.seedDir, K1804Folder.mountPoint);
      return { added: added, error: added.length ? await K1804Folder.write(added, []) : 0 };
    },
    // The first visit: the examples and the labs' start files the site came with.
    seed: async function() {
      var firstVisit = true;
      try { firstVisit = !localStorage.getItem(K1804Folder.seededKey); } catch (e) {}
      if (!firstVisit) return 0;
      var result = await K1804Folder.copySeed(false);
      if (!result.error && !K1804Folder.refused) try { localStorage.setItem(K1804Folder.seededKey, '1'); } catch (e) {}
      return result.error;
    },
  },

  k1804_folder_mount__deps: ['$K1804Folder'],
  k1804_folder_mount: function(mountPoint) {
    var path = UTF8ToString(mountPoint);
    K1804Folder.mounts.push(path);
    try { FS.mkdir(path); } catch (e) {}
    FS.mount(IDBFS, {}, path);
    return 0;
  },
  k1804_folder_populate__deps: ['$K1804Folder'],
  k1804_folder_populate: function(mountPoint) {
    var mount = UTF8ToString(mountPoint);
    return Asyncify.handleSleep(function(wakeUp) { K1804Folder.populate(mount).then(wakeUp); });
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
