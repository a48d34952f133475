// The window's controls and events on the page; the redraw itself runs in
// the module (ortalvin.js and ortalvin.wasm), in a worker of its own
// (redraw_worker.js).
"use strict";

(() => {
  const cannotOpenFigure = "Cannot open file afb7.bmp.";
  const outOfMemory = "Out of memory.";
  const notTaken = "Dit bestand is niet als figuur genomen: een figuur moet een BMP-bestand zijn.";
  // What the module's redraw returns (RedrawOutcome: Drawn, FigureRefused).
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

  let worker = null;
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

  // The picture, one device pixel to a surface pixel, painted a band of
  // rows at a time as the worker sends them.
  function startPicture({ width, height }, ratio) {
    image.width = width;
    image.height = height;
    image.style.width = `${width / ratio}px`;
    image.style.height = `${height / ratio}px`;
  }

  function paintBand({ top, rows, pixels }) {
    const bytes = new Uint8ClampedArray(pixels);
    image.getContext("2d").putImageData(new ImageData(bytes, image.width, rows), 0, top);
  }

  // The window's area fitted round the picture.
  function fitArea({ areaWidth, areaHeight }, ratio) {
    form.style.width = `${Math.max(Math.ceil(areaWidth / ratio), formMinimumWidth)}px`;
    form.style.height = `${Math.max(Math.ceil(areaHeight / ratio), formMinimumHeight)}px`;
  }

  function percent(fraction) {
    return `${(100 * fraction).toLocaleString("nl-NL", { maximumFractionDigits: 1 })} %`;
  }

  // What the curve shows, as the frame's scales read it.
  function curveText(model, facts) {
    if (facts === null) {
      return "";
    }
    const [level, shortest, longest] = facts;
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
  function describePicture({ model, value, figure }, answer) {
    const name = radios[model].parentElement.textContent.trim();
    if (answer.width === 0) {
      image.setAttribute("aria-label", `Geen beeld: het figuur ${figure} is leeg`);
      description.textContent = `Het figuur ${figure} is leeg: er is niets getekend.`;
      return;
    }
    image.setAttribute("aria-label", `Verzadigingscurve: ${name}, vervaltijd ${value} %`);
    const background = figure === null ? "op een witte pagina" : `op de figuur ${figure}`;
    description.textContent =
      `${name}, vervaltijd ${value} %, ${background}.${curveText(model, answer.facts)}`;
  }

  // The spin value of the picture shown, for drawing it again at a new pixel ratio.
  let drawnSpinValue = spinValue;

  // Every redraw takes this road: the worker redraws, the canvas shows what
  // it drew, even on failure, and a failure's message follows.
  function showRedraw(request, answer) {
    if (answer.paintFailure) {
      showError(answer.paintFailure);
      return;
    }
    if (painting !== null) {
      showError(messageOf(painting));
      return;
    }
    fitArea(answer, request.ratio);
    areaPixels = answer.areaWidth * answer.areaHeight;
    if (answer.outcome === figureRefused) {
      showError(`${answer.failure}\n${notTaken}`);
    } else if (answer.outcome !== redrawn) {
      showError(answer.failure);
    } else {
      drawnSpinValue = request.value;
      describePicture(request, answer);
    }
  }

  // ---- The worker: one request at a time, in order. ----

  // The requests not yet sent, and the one the worker is answering.
  const waiting = [];
  let answering = null;
  // The size of the last picture, which the next redraw will likely have.
  let areaPixels = 0;

  // A long redraw shows the page busy at once, as the desktop shows its busy
  // cursor; the page answers its controls meanwhile.
  function showBusy() {
    image.setAttribute("aria-busy", "true");
    document.body.classList.toggle("busy", answering.pixels >= busyPixels);
  }

  function showIdle() {
    document.body.classList.remove("busy");
    image.removeAttribute("aria-busy");
  }

  function sendNext() {
    if (answering !== null || waiting.length === 0) {
      return;
    }
    answering = waiting.shift();
    const [request, transfer] = answering.make();
    answering.request = request;
    painting = null;
    showBusy();
    worker.postMessage(request, transfer);
  }

  // What went wrong painting the picture being sent; null while all went well.
  let painting = null;

  function received(message) {
    if (message.picture === undefined && message.band === undefined) {
      answered(message);
      return;
    }
    try {
      if (message.picture) {
        startPicture(message.picture, answering.request.ratio);
      } else {
        paintBand(message.band);
      }
    } catch (error) {
      painting = painting || error;
    }
  }

  // The answer is on the canvas before the page says it is no longer busy.
  function answered(answer) {
    const done = answering;
    answering = null;
    if (done.kind !== "removeFigure") {
      showRedraw(done.request, answer);
    }
    sendNext();
    if (answering === null) {
      showIdle();
    }
    done.resolve(answer);
  }

  // Asks the worker; make() gives the request and its buffers to hand over
  // when its turn comes. Redraws asked for while another one waits become
  // one, of the controls as they are when it is sent.
  function ask(kind, make, pixels) {
    const last = waiting[waiting.length - 1];
    if (kind === "redraw" && last !== undefined && last.kind === "redraw") {
      last.make = make;
      return last.promise;
    }
    const entry = { kind, make, pixels };
    entry.promise = new Promise((resolve) => { entry.resolve = resolve; });
    waiting.push(entry);
    sendNext();
    return entry.promise;
  }

  function redrawRequest(kind, value) {
    return { kind, value, model: itemIndex(), ratio: window.devicePixelRatio, figure: figureShown };
  }

  function redraw(value = () => spinValue) {
    return ask("redraw", () => [redrawRequest("redraw", value()), []], areaPixels);
  }

  function redrawOnRequest() {
    redraw();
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
      redraw(() => drawnSpinValue);
      followPixelRatio();
    }, { once: true });
  }

  // ---- The figure: the page's afb7.bmp. ----

  // The name of the figure the picture shows; null for the white page.
  let figureShown = null;

  // The width of that figure's picture; 0 for an empty one.
  let figureWidth = 0;

  function showFigureName(name, width = figureWidth) {
    figureShown = name;
    figureWidth = width;
    if (name === null) {
      figureName.textContent = "Geen figuur: er wordt op een wit blad getekend.";
    } else if (width === 0) {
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
      return await file.arrayBuffer();
    } catch {
      return null;
    }
  }

  // The chosen file becomes the figure only if the redraw can read it;
  // otherwise the figure it had, or none, stays. Its bytes go to the worker
  // and stay only there.
  async function takeFigure(file, isFolder) {
    const bytes = await readFigure(file, isFolder);
    if (bytes === null) {
      showError(`${cannotOpenFigure}\n${notTaken}`);
      return;
    }
    const make = () => {
      const request = redrawRequest("takeFigure", spinValue);
      request.bytes = bytes;
      request.figure = file.name;
      return [request, [bytes]];
    };
    // A 32-bit pixel takes four bytes of the file.
    const answer = await ask("takeFigure", make, bytes.byteLength / 4);
    if (answer.outcome === figureRefused) {
      showFigureName(figureShown);
    } else {
      showFigureName(file.name, answer.width);
    }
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
    ask("removeFigure", () => [{ kind: "removeFigure" }, []], 0);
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
    if (!file || worker === null) {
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

  async function started() {
    showFigureName(null);
    await redraw();
    for (const control of controls) {
      control.disabled = false;
    }
    followPixelRatio();
    document.body.classList.remove("loading");
    performance.mark("ortalvin-first-plot");
  }

  // The one-file page brings the worker's script and the module's bytes
  // along; the page in five files has the worker load them beside it.
  function startWorker() {
    if (window.ortalvinWorkerScript) {
      const script = new Blob([window.ortalvinWorkerScript], { type: "text/javascript" });
      return new Worker(URL.createObjectURL(script));
    }
    return new Worker("redraw_worker.js");
  }

  // Served, the page keeps its files for use without the network; it works
  // the same where the browser will not keep them.
  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    navigator.serviceWorker.register("worker.js").catch(() => {});
  }
  // The controls stay disabled until the worker is there to answer them.
  let starting = null;
  try {
    starting = startWorker();
  } catch (error) {
    failToStart(startFailure(error));
    return;
  }
  starting.onerror = (event) => failToStart(startFailure(event.message));
  starting.onmessage = ({ data }) => {
    if (data.startFailure in startFailures) {
      failToStart(startFailures[data.startFailure]);
    } else if (data.startFailure !== undefined) {
      failToStart(startFailure(data.startFailure));
    } else {
      worker = starting;
      worker.onmessage = (event) => received(event.data);
      started();
    }
  };
  const wasm = window.ortalvinWasm;
  starting.postMessage({ wasm }, wasm ? [wasm.buffer] : []);
})();
