// The page around the program: the canvas and its fit, the keys (a hardware
// keyboard and a touch screen's), sound, the folder's file buttons and the
// backups, words for every failure, the screen's text for screen readers,
// and the hooks for tests (window.k1804).
'use strict';
(function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const pageBox = document.getElementById('page');
  const controls = document.getElementById('controls');
  const keypad = document.getElementById('keypad');
  const loading = document.getElementById('loading');
  const messages = document.getElementById('messages');
  const fileList = document.getElementById('file-list');
  const backupList = document.getElementById('backup-list');
  const touchKeys = document.getElementById('touch-keys');
  const Shift = 1, Ctrl = 2, Alt = 4, AltGraph = 8;
  const maxUpload = 16 * 1024 * 1024;
  const messagesKept = 8;
  // The whole page in one file (build_site.py single): the wasm and the lab
  // pages come with it.
  const bundle = window.k1804Bundle || null;

  let resolveReady;
  const ready = new Promise((resolve) => { resolveReady = resolve; });
  let shown = false, folderRead = false, ended = false;

  // ---- words ----
  // One message a line, newest first; none overwrites another.
  function say(russian, english, isError) {
    const item = document.createElement('li');
    item.textContent = russian;
    if (english) {
      const other = document.createElement('span');
      other.lang = 'en';
      other.textContent = ' / ' + english;
      item.appendChild(other);
    }
    if (isError) item.className = 'error';
    messages.prepend(item);
    while (messages.children.length > messagesKept) messages.lastChild.remove();
  }
  function failedToStart(russian, english, detail) {
    loading.hidden = false;
    loading.className = 'error';
    loading.textContent = russian + '\n' + english + (detail ? '\n(' + detail + ')' : '');
    say(russian, english, true);
  }
  const describe = (error) => (error && (error.message || error.name)) || String(error);

  // ---- the canvas's size ----
  // The largest scale that fits the window with the controls below or
  // beside the screen, whichever leaves it larger (below, only the program's
  // keys need to fit; the folder's buttons and the labs may scroll). On ordinary screens a
  // whole number of device pixels per screen pixel, so that every pixel is
  // as wide as the next; on dense screens (two or more device pixels per CSS
  // pixel), where that unevenness cannot be seen, it fills the room; the
  // screen never grows wider than the window.
  const margin = 16, gap = 8;
  function scaleIn(width, height, ratio) {
    const exact = Math.min(width * ratio / canvas.width, height * ratio / canvas.height);
    if (ratio >= 2 || exact < 1) return exact;
    return Math.floor(exact);
  }
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    // Measured without the screen, so that its old size widens nothing.
    canvas.style.width = canvas.style.height = '1px';
    const choices = [];
    for (const layout of ['below', 'side']) {
      pageBox.classList.toggle('side', layout === 'side');
      const box = controls.getBoundingClientRect();
      const keysHeight = keypad.getBoundingClientRect().bottom - box.top;
      const width = window.innerWidth - margin - (layout === 'side' ? box.width + gap : 0);
      const height = window.innerHeight - margin - (layout === 'below' ? keysHeight + gap : 0);
      choices.push({ layout, scale: scaleIn(Math.max(1, width), Math.max(1, height), ratio) });
    }
    const best = choices[1].scale > choices[0].scale ? choices[1] : choices[0];
    pageBox.classList.toggle('side', best.layout === 'side');
    canvas.style.width = (canvas.width * best.scale / ratio) + 'px';
    canvas.style.height = (canvas.height * best.scale / ratio) + 'px';
  }
  window.addEventListener('resize', fitCanvas);

  // ---- drawing, and the screen as text ----
  function present(pixels, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      fitCanvas();
    }
    context.putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
    if (!shown) {
      shown = true;
      window.k1804.shownAt = performance.now();  // ms since the page began to load
      loading.hidden = true;
    }
    scheduleMirror();
  }

  const mirror = document.getElementById('mirror');
  const announce = document.getElementById('announce');
  let mirrorTimer = null, mirrorRows = [];
  function scheduleMirror() {
    if (!mirrorTimer) mirrorTimer = setTimeout(updateMirror, 200);
  }
  const words = (lines) => lines.map((r) => r.replace(/[\u2500-\u259f■▼]/g, ' ').replace(/\s+/g, ' ').trim())
    .filter(Boolean).join('. ');
  // The text of a window drawn since the rows before: the box whose top
  // left corner is new.
  function openedWindow(rows, before) {
    for (let top = 0; top < rows.length; ++top) {
      const row = [...rows[top]], old = [...(before[top] || '')];
      for (let left = 0; left < row.length; ++left) {
        if (!'┌╔╒╓'.includes(row[left]) || row[left] === old[left]) continue;
        let right = left + 1;
        while (right < row.length && !'┐╗╕╖'.includes(row[right])) ++right;
        const inside = [];
        for (let r = top; r < rows.length; ++r) {
          const line = [...rows[r]];
          inside.push(line.slice(left, right + 1).join(''));
          if (r > top && '└╚╘╙'.includes(line[left])) break;
        }
        return words(inside);
      }
    }
    return '';
  }
  // The 80x25 text for screen readers; the status line when it changes and
  // a window that opens are announced.
  function updateMirror() {
    mirrorTimer = null;
    const text = window.k1804.dump();
    if (!text) return;
    const rows = text.split('\n').slice(0, 25).map((r) => r.replace(/\s+$/, ''));
    mirror.textContent = rows.join('\n');
    const before = mirrorRows;
    mirrorRows = rows;
    if (!before.length) return;
    const opened = openedWindow(rows, before);
    if (opened) announce.textContent = opened;
    const status = (r) => [...(r[22] || '')].slice(56, 79).join('');
    if (status(rows) !== status(before) && words([status(rows)])) announce.textContent = words([status(rows)]);
  }

  // ---- waiting for keys ----
  let wakeWaiter = null;
  function waitForKey(ms) {
    if (Module.k1804Folder) Module.k1804Folder.syncState();  // backups written since the last wait
    return new Promise((resolve) => {
      const timer = setTimeout(() => { wakeWaiter = null; resolve(); }, ms);
      wakeWaiter = () => { clearTimeout(timer); wakeWaiter = null; resolve(); };
    });
  }
  // A task of its own, without the delay browsers put on nested timers.
  const channel = new MessageChannel();
  let yielded = null;
  channel.port1.onmessage = () => { const resume = yielded; yielded = null; if (resume) resume(); };
  function yieldToBrowser() {
    return new Promise((resolve) => { yielded = resolve; channel.port2.postMessage(0); });
  }

  function sendKey(key, code, modifiers) {
    if (ended || !Module._k1804_key) return;
    // The answer is not looked at: under Asyncify a call into the sleeping
    // program gives a Promise.
    Module.ccall('k1804_key', null, ['string', 'string', 'number'], [key, code, modifiers]);
    if (wakeWaiter) wakeWaiter();
  }

  // ---- sound: the speaker as a square wave ----
  let audio = null, soundEnd = 0;
  function startAudio() {
    if (audio) {
      if (audio.state === 'suspended') audio.resume();
      return;
    }
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (AudioContext) audio = new AudioContext();
  }
  function beep(hz, ms) {
    if (!audio || audio.state !== 'running' || hz <= 0 || ms <= 0) return;
    const start = Math.max(audio.currentTime, soundEnd);
    if (start - audio.currentTime > 1) return;  // more than a second waiting: drop it
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = hz;
    gain.gain.value = 0.06;
    oscillator.connect(gain).connect(audio.destination);
    soundEnd = start + ms / 1000;
    oscillator.start(start);
    oscillator.stop(soundEnd);
    window.k1804.tonesPlayed += 1;
  }

  // ---- keys ----
  function modifiersOf(event) {
    let m = 0;
    if (event.shiftKey) m |= Shift;
    if (event.ctrlKey) m |= Ctrl;
    if (event.altKey) m |= Alt;
    if (event.getModifierState && event.getModifierState('AltGraph')) m |= AltGraph;
    return m;
  }
  // The keys the program gives a meaning to; only these are kept from the
  // browser, every other (Ctrl+=, Ctrl+L, F11, F12, Alt+←, Tab …) is the
  // browser's. The same map as web_keys.cpp, less what the program ignores.
  function isProgramKey(event) {
    const key = event.key;
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    const ctrl = event.ctrlKey && !altGraph, alt = event.altKey && !altGraph;
    if (event.metaKey) return false;
    if (/^F([1-9]|10)$/.test(key)) return true;
    if (alt) return false;
    if (/^(Arrow(Up|Down|Left|Right)|Home|End|Insert|Delete|Enter|Escape|Backspace)$/.test(key)) return true;
    if (/^Page(Up|Down)$/.test(key)) return !ctrl;  // Ctrl+PgUp/PgDn: the browser's tabs
    return !ctrl && [...key].length === 1;  // a character typed, Space included
  }
  function onKeyDown(event) {
    startAudio();
    if (event.isComposing || ended || !isProgramKey(event)) return;
    event.preventDefault();
    sendKey(event.key, event.code, modifiersOf(event));
  }
  canvas.addEventListener('keydown', onKeyDown);

  // A touch screen shows its keyboard only for a text field: a tap on the
  // screen gives the focus to one, whose typing goes to the program.
  touchKeys.addEventListener('keydown', onKeyDown);
  const keep = ' ';  // a character to delete, so that Backspace gives an input event
  touchKeys.value = keep;
  touchKeys.addEventListener('input', (event) => {
    const typed = touchKeys.value;
    if (event.inputType && event.inputType.startsWith('delete')) {
      sendKey('Backspace', '', 0);
    } else if (event.inputType === 'insertLineBreak') {
      sendKey('Enter', '', 0);
    } else {
      const text = event.data != null ? event.data : typed.replace(keep, '');
      for (const ch of text) {
        if (ch === '\n') sendKey('Enter', '', 0);
        else sendKey(ch, '', 0);
      }
    }
    touchKeys.value = keep;
    touchKeys.setSelectionRange(keep.length, keep.length);
  });
  canvas.addEventListener('pointerdown', (event) => {
    startAudio();
    if (event.pointerType === 'touch' || event.pointerType === 'pen') {
      event.preventDefault();
      touchKeys.focus({ preventScroll: true });
    } else {
      canvas.focus();
    }
  });
  const screenFocus = () => (document.activeElement === touchKeys ? touchKeys : canvas);

  function pressButton(key, modifiers) {
    startAudio();
    sendKey(key, '', modifiers);
  }
  document.querySelectorAll('button[data-key]').forEach((button) => {
    button.addEventListener('pointerdown', (event) => event.preventDefault());  // the screen keeps the focus
    button.addEventListener('click', () => {
      const modifiers = Number(button.dataset.mods || 0);
      if (button.dataset.key === 'F10' && !modifiers && unsavedWork() &&
          !window.confirm('Память отличается от сохранённого файла: после выхода её можно вернуть только ' +
                          'из резервной копии. Выйти из программы?\n' +
                          'The memory differs from the saved file: after leaving, only a backup holds it. Leave the program?')) {
        screenFocus().focus();
        return;
      }
      pressButton(button.dataset.key, modifiers);
      screenFocus().focus();
    });
  });

  // ---- leaving ----
  function unsavedWork() {
    return !ended && folderRead && Module._k1804_unsaved ? Module._k1804_unsaved() !== 0 : false;
  }
  window.addEventListener('beforeunload', (event) => {
    if (!unsavedWork()) return;
    event.preventDefault();
    event.returnValue = '';
  });
  document.getElementById('restart').addEventListener('click', () => window.location.reload());

  // ---- the folder ----
  function folder() { return Module.k1804Folder; }
  function folderPath(name) { return folder().mountPoint + '/' + name; }
  function isDir(path) { return Module.FS.isDir(Module.FS.stat(path).mode); }
  // Names in the folder and its sub-folders, "lab1/lab1.k04".
  function allFiles(dir, prefix) {
    const names = [];
    for (const name of Module.FS.readdir(dir).sort()) {
      if (name === '.' || name === '..' || name.startsWith('.')) continue;
      const path = dir + '/' + name;
      if (isDir(path)) names.push(...allFiles(path, prefix + name + '/'));
      else names.push(prefix + name);
    }
    return names;
  }
  async function refreshFileList() {
    if (!folderRead) return;
    await folder().populate(folder().mountPoint);
    const chosen = fileList.value;
    fileList.textContent = '';
    for (const name of allFiles(folder().mountPoint, '')) {
      const option = document.createElement('option');
      option.value = option.textContent = name;
      fileList.appendChild(option);
    }
    if (chosen && [...fileList.options].some((o) => o.value === chosen)) fileList.value = chosen;
  }
  fileList.addEventListener('focus', refreshFileList);
  fileList.addEventListener('pointerdown', refreshFileList);

  async function bringFiles(files) {
    if (!folderRead) return;
    const stored = [], refused = [];
    let replaceAll = null;  // asked once for all the files that are there already
    const existing = files.filter((f) => Module.FS.analyzePath(folderPath(safeName(f.name))).exists);
    for (const file of files) {
      const name = safeName(file.name);
      if (!name) continue;
      if (file.size > maxUpload) {
        refused.push(name);
        continue;
      }
      const path = folderPath(name);
      if (Module.FS.analyzePath(path).exists) {
        if (isDir(path)) { refused.push(name); continue; }
        if (replaceAll === null) {
          replaceAll = window.confirm(existing.length === 1
            ? 'Файл ' + name + ' уже есть в папке. Заменить его?\nThe folder has ' + name + ' already. Replace it?'
            : 'В папке уже есть файлы: ' + existing.map((f) => safeName(f.name)).join(', ') +
              '. Заменить их?\nThe folder has these files already. Replace them?');
        }
        if (!replaceAll) continue;
      }
      Module.FS.writeFile(path, new Uint8Array(await file.arrayBuffer()));
      stored.push(path);
    }
    if (refused.length) {
      say('Не загружены (больше 16 МБ или папка с таким именем): ' + refused.join(', ') + '.',
          'Not brought in (over 16 MB, or a folder of that name): ' + refused.join(', ') + '.', true);
    }
    if (stored.length) {
      const error = await folder().write(stored, []);
      const names = stored.map((p) => p.slice(folder().mountPoint.length + 1)).join(', ');
      if (!error) say('Загружено: ' + names + '.', 'Brought in: ' + names + '.');
    }
    await refreshFileList();
  }
  function safeName(name) {
    const safe = name.replace(/[\/\\\0]/g, '_');
    return safe === '.' || safe === '..' ? '' : safe;
  }
  const uploadInput = document.getElementById('upload-input');
  document.getElementById('upload').addEventListener('click', () => uploadInput.click());
  uploadInput.addEventListener('change', () => { bringFiles([...uploadInput.files]); uploadInput.value = ''; });
  document.addEventListener('dragover', (event) => { event.preventDefault(); pageBox.classList.add('dropping'); });
  document.addEventListener('dragleave', () => pageBox.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    pageBox.classList.remove('dropping');
    if (event.dataTransfer) bringFiles([...event.dataTransfer.files]);
  });

  document.getElementById('download').addEventListener('click', async () => {
    await refreshFileList();
    const name = fileList.value;
    if (!name) return;
    const bytes = Module.FS.readFile(folderPath(name));
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name.split('/').pop();
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });
  document.getElementById('delete').addEventListener('click', async () => {
    await refreshFileList();
    const name = fileList.value;
    // The focus leaves the button either way: Space or Enter pressed next
    // must not delete.
    if (!name || !window.confirm('Удалить файл ' + name + ' из папки браузера?\nDelete ' + name +
                                 ' from the browser\'s folder?')) {
      fileList.focus();
      return;
    }
    const path = folderPath(name);
    Module.FS.unlink(path);
    if (!(await folder().write([], [path]))) say('Удалён: ' + name + '.', 'Deleted: ' + name + '.');
    await refreshFileList();
    fileList.focus();
  });
  document.getElementById('restore-seed').addEventListener('click', async () => {
    if (!folderRead || !window.confirm(
      'Вернуть примеры и начальные файлы лабораторных в исходном виде? Изменённые файлы с этими именами ' +
      'будут заменены, остальные файлы останутся.\nBring back the examples and the labs\' start files as ' +
      'they came? Changed files of these names are replaced; other files stay.')) return;
    const result = await folder().copySeed(true);
    if (!result.error) {
      say('Примеры и начальные файлы лабораторных возвращены (' + result.added.length + ').',
          'The examples and the labs\' start files are back (' + result.added.length + ').');
    }
    await refreshFileList();
  });

  // ---- the backups of the memory ----
  const backupDir = () => folder().stateDir + '/k1804/backups';
  // Newest first: {stamp, file, name, when}.
  function backups() {
    const dir = backupDir();
    if (!Module.FS.analyzePath(dir).exists) return [];
    return Module.FS.readdir(dir).filter((n) => /^\d{8}-\d{6}-\d{3}\.k04$/.test(n)).sort().reverse().map((file) => {
      const stamp = file.slice(0, -4);
      let name = '?';
      try { name = new TextDecoder().decode(Module.FS.readFile(dir + '/' + stamp + '.name')).trim() || '?'; } catch (e) {}
      const [, y, mo, d, h, mi, s] = stamp.match(/^(\d{4})(\d\d)(\d\d)-(\d\d)(\d\d)(\d\d)/);
      const when = new Date(Date.UTC(+y, +mo - 1, +d, +h, +mi, +s)).toLocaleString();
      return { stamp, file: dir + '/' + file, name, when };
    });
  }
  async function refreshBackupList() {
    if (!folderRead) return;
    await folder().syncState();
    await folder().populate(folder().stateDir);
    const chosen = backupList.value;
    backupList.textContent = '';
    for (const backup of backups()) {
      const option = document.createElement('option');
      option.value = backup.stamp;
      option.textContent = backup.when + ' — ' + backup.name;
      backupList.appendChild(option);
    }
    if (!backupList.options.length) {
      const option = document.createElement('option');
      option.value = '';
      option.textContent = 'Резервных копий нет / No backups';
      backupList.appendChild(option);
    }
    if (chosen && [...backupList.options].some((o) => o.value === chosen)) backupList.value = chosen;
  }
  backupList.addEventListener('focus', refreshBackupList);
  backupList.addEventListener('pointerdown', refreshBackupList);
  document.getElementById('restore-backup').addEventListener('click', async () => {
    await refreshBackupList();
    const backup = backups().find((b) => b.stamp === backupList.value);
    if (!backup) return;
    // A short name of its own, so that the program shows it whole.
    let number = 1;
    while (Module.FS.analyzePath(folderPath('копия' + number + '.k04')).exists) ++number;
    const name = 'копия' + number + '.k04';
    const path = folderPath(name);
    Module.FS.writeFile(path, Module.FS.readFile(backup.file));
    if (!(await folder().write([path], []))) {
      say('Копия от ' + backup.when + ' (' + backup.name + ') записана в папку как ' + name + ': откройте её клавишей F3.',
          'The backup of ' + backup.when + ' (' + backup.name + ') is in the folder as ' + name + ': open it with F3.');
    }
    await refreshFileList();
  });

  // ---- the lab pages of the one-file page ----
  if (bundle) {
    document.getElementById('labs').addEventListener('click', (event) => {
      const link = event.target.closest('a');
      const text = link && bundle.pages[link.getAttribute('href')];
      if (!text) return;
      event.preventDefault();
      // A page of its own, written from here: a file:// page may open no blob.
      const opened = window.open('', '_blank');
      if (!opened) return;
      opened.document.open();
      opened.document.write(text);
      opened.document.close();
    });
  }

  // ---- loading the program: the wasm is fetched at once ----
  const wasmResponse = bundle ? null : fetch('k1804.wasm');
  if (wasmResponse) wasmResponse.catch(() => {});  // reported when it is used
  async function instantiate(imports) {
    if (bundle) {
      const bytes = Uint8Array.from(atob(bundle.wasm), (c) => c.charCodeAt(0));
      return WebAssembly.instantiate(bytes, imports);
    }
    const response = await wasmResponse;
    if (!response.ok) throw new Error('k1804.wasm: HTTP ' + response.status);
    if (WebAssembly.instantiateStreaming && /^application\/wasm/.test(response.headers.get('Content-Type') || '')) {
      return WebAssembly.instantiateStreaming(response, imports);
    }
    return WebAssembly.instantiate(await response.arrayBuffer(), imports);
  }
  function programFailed(detail) {
    failedToStart('Программа не загрузилась (k1804.wasm повреждён или недоступен). Перезагрузите страницу.',
                  'The program did not load (k1804.wasm is damaged or missing). Reload the page.', detail);
  }

  // ---- the program's side ----
  window.Module = {
    canvas,
    instantiateWasm(imports, receive) {
      instantiate(imports).then((result) => receive(result.instance, result.module),
                                (error) => programFailed(describe(error)));
      return {};
    },
    k1804Page: {
      present,
      waitForKey,
      yieldToBrowser,
      beep,
      folderRead() {
        folderRead = true;
        window.k1804.folderReadAt = performance.now();
        refreshFileList();
        refreshBackupList();
        resolveReady();
      },
      ended() {
        ended = true;
        document.getElementById('restart').hidden = false;
        say('Программа завершена. «Начать снова» или перезагрузка страницы запустит её снова; память, если в ней ' +
            'что-то было, — среди резервных копий.',
            'The program has ended. "Start again" or a reload starts it anew; the memory, if it held anything, is ' +
            'among the backups.');
      },
      storageRefused() {
        say('Браузер не даёт хранить файлы этой страницы (IndexedDB): сохранённое сейчас пропадёт при ' +
            'перезагрузке. Скачивайте свою работу кнопкой «Скачать».',
            'The browser keeps no files for this page (IndexedDB refused): what is saved now is gone after a ' +
            'reload. Download your work with «Скачать».', true);
      },
      storageFailed(reason) {
        if (folder().refused) return;  // said already
        say('Браузер не принял файл в своё хранилище (' + reason + '): переполнено или запрещено. ' +
            'Сохранённые раньше файлы целы; освободите место или скачайте работу кнопкой «Скачать».',
            'The browser\'s storage refused the file (' + reason + '): full or not allowed. Files saved ' +
            'before are whole; free some room or download your work.', true);
      },
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort(what) {
      if (!shown) programFailed(describe(what));
      else say('Программа остановилась с ошибкой: ' + describe(what), 'The program stopped with an error.', true);
    },
  };

  // ---- for tests ----
  window.k1804 = {
    ready,  // the first screen is shown and the folder has been read
    tonesPlayed: 0,  // square waves handed to Web Audio
    dump() { return Module._k1804_dump ? Module.UTF8ToString(Module._k1804_dump()) : ''; },
    // For the benchmark: the cycles of automatic runs so far.
    cycles() { return Module._k1804_polled_cycles ? Module._k1804_polled_cycles() : 0; },
    files() {
      const dir = folder().mountPoint;
      return Module.FS.readdir(dir).filter((n) => n !== '.' && n !== '..' && !isDir(dir + '/' + n)).sort();
    },
    unsaved: unsavedWork,
  };

  fitCanvas();
  canvas.focus();
  window.addEventListener('error', (event) => {
    if (!shown) failedToStart('Ошибка на странице: программа не запустилась.', 'An error on the page: the program did not start.',
                              describe(event.error || event.message));
  });
  if (!bundle) {
    const script = document.createElement('script');
    script.src = 'k1804.js';
    script.onerror = () => failedToStart('Не удалось загрузить k1804.js: проверьте соединение и перезагрузите страницу.',
                                         'k1804.js could not be loaded: check the connection and reload the page.');
    document.body.appendChild(script);
  }
})();
