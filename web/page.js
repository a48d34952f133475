// The window's controls and events on the page; the redraw itself runs in
// the module (ortalvin.js and ortalvin.wasm).
"use strict";

(() => {
  // The figure the redraw looks for, kept in the module's file system.
  const figureFile = "afb7.bmp";
  // The reader counts the bytes of a file past 300 MiB as missing, so the
  // page keeps no more of a file than that.
  const figureByteLimit = 300 * 1024 * 1024;
  const cannotOpenFigure = "Cannot open file afb7.bmp.";
  const outOfMemory = "Out of memory.";

  const spinMinimum = 5;
  const spinMaximum = 100;
  const spinIncrement = 5;
  // A held spin button steps again after this long, then at this rate.
  const repeatDelay = 400;
  const repeatInterval = 100;
  // Rows handed from the module to the canvas at a time: a few MiB even for
  // the widest figure.
  const bandPixels = 1 << 22;
  // The smallest client area, which the controls on the right need.
  const formMinimumWidth = 505;
  const formMinimumHeight = 185;

  const form = document.getElementById("Form1");
  const image = document.getElementById("Image1");
  const button = document.getElementById("Button1");
  const spin = document.getElementById("SpinEdit1");
  const spinUp = document.getElementById("SpinEdit1Up");
  const spinDown = document.getElementById("SpinEdit1Down");
  const radios = Array.from(document.querySelectorAll("#RadioGroup1 input"));
  const figureInput = document.getElementById("FigureFile");
  const figureRemove = document.getElementById("FigureRemove");
  const figureName = document.getElementById("FigureName");
  const errorBox = document.getElementById("ErrorBox");
  const errorText = document.getElementById("ErrorText");

  let module = null;
  let spinValue = Number(spin.value);

  function itemIndex() {
    return radios.findIndex((radio) => radio.checked);
  }

  function showError(message) {
    errorText.textContent = message;
    if (!errorBox.open) {
      errorBox.showModal();
    }
  }

  // The picture, one device pixel to a surface pixel, and the window's area
  // fitted round it.
  function showPicture(ratio) {
    const width = module._ortalvinPictureWidth();
    const height = module._ortalvinPictureHeight();
    const context = image.getContext("2d");
    image.width = width;
    image.height = height;
    image.style.width = `${width / ratio}px`;
    image.style.height = `${height / ratio}px`;
    const band = Math.max(1, Math.floor(bandPixels / Math.max(width, 1)));
    for (let top = 0; top < height; top += band) {
      const rows = Math.min(band, height - top);
      const address = module._ortalvinRgbaRows(top, rows);
      if (address === 0) {
        throw new RangeError(outOfMemory);
      }
      const bytes = new Uint8ClampedArray(module.HEAPU8.buffer, address, width * rows * 4);
      context.putImageData(new ImageData(bytes, width, rows), 0, top);
    }
    const areaWidth = Math.ceil(module._ortalvinAreaWidth() / ratio);
    const areaHeight = Math.ceil(module._ortalvinAreaHeight() / ratio);
    form.style.width = `${Math.max(areaWidth, formMinimumWidth)}px`;
    form.style.height = `${Math.max(areaHeight, formMinimumHeight)}px`;
  }

  function describePicture(model, value) {
    const name = radios[model].parentElement.textContent.trim();
    image.setAttribute("aria-label", `Verzadigingscurve: ${name}, vervaltijd ${value} %`);
  }

  // Every redraw takes this road: the module redraws, the canvas shows what
  // it drew, even on failure, and a failure's message follows.
  function redraw() {
    const ratio = window.devicePixelRatio;
    const model = itemIndex();
    const failed = module._ortalvinRedraw(spinValue, model, ratio) !== 0;
    try {
      showPicture(ratio);
    } catch {
      showError(outOfMemory);
      return;
    }
    if (failed) {
      showError(module.UTF8ToString(module._ortalvinFailure()));
      return;
    }
    describePicture(model, spinValue);
  }

  // ---- The spin edit: its value changes only by its buttons and keys. ----

  function setSpinValue(value) {
    spinValue = Math.min(spinMaximum, Math.max(spinMinimum, value));
    spin.value = String(spinValue);
    spin.setAttribute("aria-valuenow", spin.value);
  }

  function step(direction) {
    setSpinValue(spinValue + direction * spinIncrement);
  }

  spin.addEventListener("keydown", (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) {
      return;
    }
    if (event.key === "ArrowUp" || event.key === "ArrowDown") {
      event.preventDefault();
      step(event.key === "ArrowUp" ? 1 : -1);
    }
  });
  // A refused key beeps, as on the desktop.
  let audio = null;
  function beep() {
    audio = audio || new AudioContext();
    const tone = audio.createOscillator();
    const volume = audio.createGain();
    tone.frequency.value = 880;
    volume.gain.value = 0.1;
    tone.connect(volume).connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + 0.08);
  }

  // Typing, deleting, pasting, cutting and dropping all arrive here.
  spin.addEventListener("beforeinput", (event) => {
    event.preventDefault();
    beep();
  });

  function holdToRepeat(spinButton, direction) {
    let timer = 0;
    const stop = () => {
      clearTimeout(timer);
      clearInterval(timer);
      timer = 0;
    };
    spinButton.addEventListener("pointerdown", (event) => {
      if (event.button !== 0) {
        return;
      }
      // The spin edit keeps the focus, as on the desktop.
      event.preventDefault();
      spin.focus();
      spinButton.setPointerCapture(event.pointerId);
      stop();
      step(direction);
      timer = setTimeout(() => {
        timer = setInterval(() => step(direction), repeatInterval);
      }, repeatDelay);
    });
    for (const end of ["pointerup", "pointercancel", "lostpointercapture"]) {
      spinButton.addEventListener(end, stop);
    }
  }
  holdToRepeat(spinUp, 1);
  holdToRepeat(spinDown, -1);

  // ---- The button and the radio group redraw. ----

  button.addEventListener("click", () => redraw());
  for (const radio of radios) {
    radio.addEventListener("change", () => redraw());
  }

  // ---- The figure: the page's afb7.bmp. ----

  function showFigureName(name) {
    figureName.textContent = name === null
      ? "Geen figuur: er wordt op een wit blad getekend."
      : `Figuur: ${name}`;
    figureRemove.disabled = name === null;
  }

  // The file's bytes, or null for a folder or a file that cannot be read.
  async function readFigure(file, isFolder) {
    if (isFolder) {
      return null;
    }
    try {
      return new Uint8Array(await file.slice(0, figureByteLimit).arrayBuffer());
    } catch {
      return null;
    }
  }

  async function takeFigure(file, isFolder) {
    const bytes = await readFigure(file, isFolder);
    if (bytes === null) {
      showError(cannotOpenFigure);
      return;
    }
    try {
      module.FS.writeFile(figureFile, bytes, { canOwn: true });
    } catch {
      showError(outOfMemory);
      return;
    }
    showFigureName(file.name);
    redraw();
  }

  figureInput.addEventListener("change", () => {
    const file = figureInput.files[0];
    // Choosing the same file again is a change too.
    figureInput.value = "";
    if (file) {
      takeFigure(file, false);
    }
  });

  figureRemove.addEventListener("click", () => {
    module.FS.unlink(figureFile);
    showFigureName(null);
  });

  // A file dropped anywhere else would make the browser leave the page.
  for (const type of ["dragover", "drop"]) {
    document.addEventListener(type, (event) => event.preventDefault());
  }
  form.addEventListener("dragover", (event) => {
    event.dataTransfer.dropEffect = "copy";
    image.classList.add("dropTarget");
  });
  form.addEventListener("dragleave", () => image.classList.remove("dropTarget"));
  form.addEventListener("drop", (event) => {
    image.classList.remove("dropTarget");
    const item = event.dataTransfer.items[0];
    const file = event.dataTransfer.files[0];
    if (!file) {
      return;
    }
    const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    takeFigure(file, entry !== null && entry.isDirectory);
  });

  // ---- Start: the first plot is drawn before the window shows. ----

  createOrtalvin().then(
    (loaded) => {
      module = loaded;
      showFigureName(null);
      redraw();
      document.body.classList.remove("loading");
      performance.mark("ortalvin-first-plot");
    },
    (error) => {
      document.body.classList.remove("loading");
      showError(String(error && error.message ? error.message : error));
    });
})();
