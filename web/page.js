// The page around the program: the canvas, keys and buttons, sound, the
// folder's file buttons, and the hooks for tests (window.k1804).
'use strict';
(function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const message = document.getElementById('message');
  const fileList = document.getElementById('file-list');
  const Shift = 1, Ctrl = 2, Alt = 4, AltGraph = 8;
  const maxUpload = 16 * 1024 * 1024;

  let resolveReady;
  const ready = new Promise((resolve) => { resolveReady = resolve; });

  function say(text, isError) {
    message.textContent = text;
    message.className = isError ? 'error' : '';
  }

  // ---- drawing ----
  // The largest whole number of device pixels per screen pixel that fits.
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const controls = document.getElementById('page').offsetHeight - canvas.offsetHeight;
    const width = Math.max(1, window.innerWidth - 16);
    const height = Math.max(1, window.innerHeight - controls - 16);
    const scale = Math.max(1, Math.floor(Math.min(width * ratio / canvas.width, height * ratio / canvas.height)));
    canvas.style.width = (canvas.width * scale / ratio) + 'px';
    canvas.style.height = (canvas.height * scale / ratio) + 'px';
  }
  window.addEventListener('resize', fitCanvas);

  function present(pixels, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      fitCanvas();
    }
    context.putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
    if (resolveReady) {
      window.k1804.shownAt = performance.now();  // ms since the page began to load
      resolveReady();
      resolveReady = null;
      refreshFileList();
    }
  }

  // ---- waiting for keys ----
  let wakeWaiter = null;
  function waitForKey(ms) {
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
    if (!Module._k1804_key) return false;
    const taken = Module.ccall('k1804_key', 'number', ['string', 'string', 'number'], [key, code, modifiers]) !== 0;
    if (taken && wakeWaiter) wakeWaiter();
    return taken;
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
  // Keys the browser would act on even when the program does not take them.
  const keptFromBrowser = /^(F([1-9]|10)|Tab|Backspace|Enter|Escape| |Arrow\w+|Page\w+|Home|End|Insert|Delete)$/;
  canvas.addEventListener('keydown', (event) => {
    startAudio();
    if (event.isComposing) return;
    const taken = sendKey(event.key, event.code, modifiersOf(event));
    if (taken || keptFromBrowser.test(event.key)) event.preventDefault();
  });
  canvas.addEventListener('pointerdown', () => { startAudio(); canvas.focus(); });

  document.querySelectorAll('button[data-key]').forEach((button) => {
    button.addEventListener('pointerdown', (event) => event.preventDefault());  // the canvas keeps the focus
    button.addEventListener('click', () => {
      startAudio();
      sendKey(button.dataset.key, '', Number(button.dataset.mods || 0));
      canvas.focus();
    });
  });

  // ---- the folder ----
  function folder() { return Module.k1804Folder; }
  function folderPath(name) { return folder().mountPoint + '/' + name; }
  function isDir(path) { return Module.FS.isDir(Module.FS.stat(path).mode); }
  // Names in the folder and its sub-folders, "lab1/start.k04".
  function allFiles(dir, prefix) {
    const names = [];
    for (const name of Module.FS.readdir(dir).sort()) {
      if (name === '.' || name === '..') continue;
      const path = dir + '/' + name;
      if (isDir(path)) names.push(...allFiles(path, prefix + name + '/'));
      else names.push(prefix + name);
    }
    return names;
  }
  async function refreshFileList() {
    if (resolveReady) return;  // the program has not opened the folder yet
    await folder().populate();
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
    const stored = [];
    for (const file of files) {
      const name = file.name.replace(/[\/\\\0]/g, '_');
      if (!name || name === '.' || name === '..') continue;
      if (file.size > maxUpload) {
        say('Файл ' + name + ' больше 16 МБ — не загружен.', true);
        continue;
      }
      const path = folderPath(name);
      if (Module.FS.analyzePath(path).exists) {
        if (isDir(path) || !window.confirm('Файл ' + name + ' уже есть в папке. Заменить его?')) continue;
      }
      Module.FS.writeFile(path, new Uint8Array(await file.arrayBuffer()));
      stored.push(path);
    }
    if (!stored.length) return;
    const error = await folder().write(stored, []);
    if (!error) say('Загружено: ' + stored.map((p) => p.slice(folder().mountPoint.length + 1)).join(', ') + '.');
    await refreshFileList();
  }
  const input = document.getElementById('upload-input');
  document.getElementById('upload').addEventListener('click', () => input.click());
  input.addEventListener('change', () => { bringFiles([...input.files]); input.value = ''; });
  const pageBox = document.getElementById('page');
  document.addEventListener('dragover', (event) => { event.preventDefault(); pageBox.classList.add('dropping'); });
  document.addEventListener('dragleave', () => pageBox.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    pageBox.classList.remove('dropping');
    if (!resolveReady && event.dataTransfer) bringFiles([...event.dataTransfer.files]);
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
    if (!name || !window.confirm('Удалить файл ' + name + ' из папки браузера?')) return;
    const path = folderPath(name);
    Module.FS.unlink(path);
    if (!(await folder().write([], [path]))) say('Удалён: ' + name + '.');
    await refreshFileList();
  });

  // ---- the program's side ----
  window.Module = {
    canvas,
    k1804Page: {
      present,
      waitForKey,
      yieldToBrowser,
      beep,
      ended() {
        say('Программа завершена. Перезагрузите страницу, чтобы начать снова.');
      },
      storageRefused() {
        say('Браузер не даёт хранить файлы этой страницы (IndexedDB): сохранённое сейчас пропадёт ' +
            'при перезагрузке. Скачивайте свою работу кнопкой «Скачать».', true);
      },
      storageFailed(reason) {
        if (folder().refused) return;  // said already
        say('Браузер не принял файл в своё хранилище (' + reason + '): переполнено или запрещено. ' +
            'Сохранённые раньше файлы целы; освободите место или скачайте работу кнопкой «Скачать».', true);
      },
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort(what) { say('Программа остановилась с ошибкой: ' + what, true); },
  };

  // ---- for tests ----
  window.k1804 = {
    ready,
    tonesPlayed: 0,  // square waves handed to Web Audio
    dump() { return Module._k1804_dump ? Module.UTF8ToString(Module._k1804_dump()) : ''; },
    // For the benchmark: how often the program polled the page host.
    polls() { return Module._k1804_polls ? Module._k1804_polls() : 0; },
    files() {
      const dir = folder().mountPoint;
      return Module.FS.readdir(dir).filter((n) => n !== '.' && n !== '..' && !isDir(dir + '/' + n)).sort();
    },
  };

  fitCanvas();
  canvas.focus();
})();
