// The window's controls and events on the page; the redraw itself runs in
// the module (ortalvin.js and ortalvin.wasm).
"use strict";

(() => {
  // The figure the redraw looks for, kept in the module's file system.
  const figureFile = "afb7.bmp";
  // The figure being replaced, kept until the new one has been read.
  const previousFile = "afb7.vorige.bmp";
  const cannotOpenFigure = "Cannot open file afb7.bmp.";
  const outOfMemory = "Out of memory.";
  const notTaken = "Dit bestand is niet als figuur genomen: een figuur moet een BMP-bestand zijn.";
  // What the module's redraw returns.
  const redrawn = 0;
  const figureRefused = 2;

  // Why the page could not start, and what to do about it.
  const startFailures = {
    fileUrl: "Ortalvin kan zo niet starten: de browser laat een pagina die als bestand " +
      "(file://) geopend is ortalvin.wasm niet lezen. Open ortalvin.html, de pagina in " +
      "één bestand, of zet deze map op een webserver en open de pagina daar.",
    scriptMissing: "Ortalvin kan niet starten: ortalvin.js ontbreekt. Zet alle bestanden " +
      "van de pagina samen in één map en laad de pagina opnieuw.",
    moduleMissing: "Ortalvin kan niet starten: ortalvin.wasm ontbreekt of kon niet gelezen " +
      "worden. Zet alle bestanden van de pagina samen in één map en laad de pagina opnieuw.",
    moduleDamaged: "Ortalvin kan niet starten: ortalvin.wasm is beschadigd of hoort niet bij " +
      "deze pagina. Zet de bestanden van de pagina opnieuw neer en laad de pagina opnieuw.",
  };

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
  // A redraw of a picture this large takes long enough to show the page busy
  // first.
  const busyPixels = 1 << 22;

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
  const description = document.getElementById("ImageDescription");
  const controls = [button, spin, spinUp, spinDown, ...radios, figureInput];

  let module = null;
  let spinValue = Number(spin.value);

  function itemIndex() {
    return radios.findIndex((radio) => radio.checked);
  }

  // The message of an exception the page itself meets: running out of
  // memory says so, anything else its own words.
  function messageOf(error) {
    if (error instanceof RangeError) {
      return outOfMemory;
    }
    return String(error && error.message ? error.message : error);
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

  function percent(fraction) {
    return `${(100 * fraction).toLocaleString("nl-NL", { maximumFractionDigits: 1 })} %`;
  }

  // What the curve shows, as the frame's scales read it.
  function curveText(model, value) {
    const address = module._ortalvinCurveFacts(value, model);
    if (address === 0) {
      return "";
    }
    const [level, shortest, longest] = module.HEAPF64.subarray(address / 8, address / 8 + 3);
    let text = ` De curve bereikt aan de rechterrand van het kader ${percent(level)}` +
      " van de volle hoogte.";
    if (longest > 0) {
      text += ` De grijze staven staan bij de vervaltijden van ${percent(shortest)} tot ` +
        `${percent(longest)} van de kaderbreedte.`;
    } else if (radios[model].value === "1") {
      text += " De grijze hulplijnen tonen de vervaltijd en 63 % van de hoogte.";
    }
    return text;
  }

  // The canvas's name, and its description as the desktop's names the
  // figure or the white page; a screen reader hears it after each redraw.
  function describePicture(model, value) {
    const name = radios[model].parentElement.textContent.trim();
    if (module._ortalvinPictureWidth() === 0) {
      image.setAttribute("aria-label", `Geen beeld: het figuur ${figureShown} is leeg`);
      description.textContent = `Het figuur ${figureShown} is leeg: er is niets getekend.`;
      return;
    }
    image.setAttribute("aria-label", `Verzadigingscurve: ${name}, vervaltijd ${value} %`);
    const background = figureShown === null
      ? "op een witte pagina"
      : `op de figuur ${figureShown}`;
    description.textContent =
      `${name}, vervaltijd ${value} %, ${background}.${curveText(model, value)}`;
  }

  // The spin value of the picture shown, for drawing it again at a new pixel ratio.
  let drawnSpinValue = spinValue;

  // Every redraw takes this road: the module redraws, the canvas shows what
  // it drew, even on failure, and a failure's message follows. Returns what
  // the module's redraw returned.
  function redraw(value = spinValue) {
    const ratio = window.devicePixelRatio;
    const model = itemIndex();
    const outcome = module._ortalvinRedraw(value, model, ratio);
    try {
      showPicture(ratio);
    } catch (error) {
      showError(messageOf(error));
      return outcome;
    }
    if (outcome === figureRefused) {
      showError(`${module.UTF8ToString(module._ortalvinFailure())}\n${notTaken}`);
    } else if (outcome !== redrawn) {
      showError(module.UTF8ToString(module._ortalvinFailure()));
    } else {
      drawnSpinValue = value;
      describePicture(model, value);
    }
    return outcome;
  }

  // A long redraw shows the page busy first, as the desktop shows its busy
  // cursor: the redraw runs once that has been painted.
  function showBusy() {
    document.body.classList.add("busy");
    image.setAttribute("aria-busy", "true");
    return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  }

  function showIdle() {
    document.body.classList.remove("busy");
    image.removeAttribute("aria-busy");
  }

  async function redrawShowingBusy(pixels) {
    if (pixels < busyPixels) {
      return redraw();
    }
    await showBusy();
    try {
      return redraw();
    } finally {
      showIdle();
    }
  }

  function redrawOnRequest() {
    redrawShowingBusy(module._ortalvinAreaWidth() * module._ortalvinAreaHeight());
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

  // A touch focuses the spin edit where it is, without scrolling it into view.
  spin.addEventListener("pointerdown", (event) => {
    if (event.pointerType === "touch") {
      event.preventDefault();
      spin.focus({ preventScroll: true });
    }
  });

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
      // The spin edit keeps the focus, as on the desktop, without moving the view.
      event.preventDefault();
      spin.focus({ preventScroll: true });
      spinButton.setPointerCapture(event.pointerId);
      stop();
      step(direction);
      timer = setTimeout(() => {
        step(direction);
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

  button.addEventListener("click", redrawOnRequest);
  for (const radio of radios) {
    radio.addEventListener("change", redrawOnRequest);
  }

  // Browser zoom or another monitor: the picture is drawn again at once at
  // the new ratio, for the spin value it showed.
  function followPixelRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener("change", () => {
      redraw(drawnSpinValue);
      followPixelRatio();
    }, { once: true });
  }

  // ---- The figure: the page's afb7.bmp. ----

  // The name of the figure the picture shows; null for the white page.
  let figureShown = null;

  function showFigureName(name) {
    figureShown = name;
    if (name === null) {
      figureName.textContent = "Geen figuur: er wordt op een wit blad getekend.";
    } else if (module._ortalvinPictureWidth() === 0) {
      figureName.textContent = `Figuur: ${name} (het bestand is leeg: er is niets te tekenen)`;
    } else {
      figureName.textContent = `Figuur: ${name}`;
    }
    figureRemove.disabled = name === null;
  }

  // The file's bytes, or null for a folder or a file that cannot be read.
  async function readFigure(file, isFolder) {
    if (isFolder) {
      return null;
    }
    try {
      return new Uint8Array(await file.arrayBuffer());
    } catch {
      return null;
    }
  }

  function figureExists(name) {
    return module.FS.analyzePath(name).exists;
  }

  // The chosen file becomes the figure only if the redraw can read it;
  // otherwise the figure it had, or none, stays.
  async function takeFigure(file, isFolder) {
    const bytes = await readFigure(file, isFolder);
    if (bytes === null) {
      showError(`${cannotOpenFigure}\n${notTaken}`);
      return;
    }
    const hadFigure = figureExists(figureFile);
    if (hadFigure) {
      module.FS.rename(figureFile, previousFile);
    }
    module.FS.writeFile(figureFile, bytes, { canOwn: true });
    const kept = figureShown;
    figureShown = file.name;
    // A 32-bit pixel takes four bytes of the file.
    if (await redrawShowingBusy(bytes.length / 4) === figureRefused) {
      module.FS.unlink(figureFile);
      if (hadFigure) {
        module.FS.rename(previousFile, figureFile);
      }
      showFigureName(kept);
      return;
    }
    if (hadFigure) {
      module.FS.unlink(previousFile);
    }
    showFigureName(file.name);
  }

  figureInput.addEventListener("change", () => {
    const file = figureInput.files[0];
    // Choosing the same file again, after "Figuur weghalen", is a change too.
    figureInput.value = "";
    if (file) {
      takeFigure(file, false);
    }
  });

  figureRemove.addEventListener("click", () => {
    module.FS.unlink(figureFile);
    showFigureName(null);
    // The button disables itself: the focus goes to the chooser beside it.
    figureInput.focus();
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
    if (!file || module === null) {
      return;
    }
    const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    takeFigure(file, entry !== null && entry.isDirectory);
  });

  // ---- Start: the first plot is drawn before the window shows. ----

  function startFailure(error) {
    if (location.protocol === "file:") {
      return startFailures.fileUrl;
    }
    const text = String(error && error.message ? error.message : error);
    return /CompileError|LinkError/.test(text)
      ? startFailures.moduleDamaged
      : startFailures.moduleMissing;
  }

  function failToStart(message) {
    document.body.classList.remove("loading");
    showError(message);
  }

  // The controls stay disabled until the module is there to answer them.
  if (typeof createOrtalvin !== "function") {
    failToStart(startFailures.scriptMissing);
    return;
  }
  // Served, the page keeps its files for use without the network; it works
  // the same where the browser will not keep them.
  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    navigator.serviceWorker.register("worker.js").catch(() => {});
  }
  // The one-file page brings the module's bytes along; the page in five
  // files fetches ortalvin.wasm.
  createOrtalvin(window.ortalvinWasm ? { wasmBinary: window.ortalvinWasm } : {}).then(
    (loaded) => {
      module = loaded;
      showFigureName(null);
      redraw();
      for (const control of controls) {
        control.disabled = false;
      }
      followPixelRatio();
      document.body.classList.remove("loading");
      performance.mark("ortalvin-first-plot");
    },
    (error) => failToStart(startFailure(error)));
})();
