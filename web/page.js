// The window's controls and events on the page; the redraw itself runs in
// the module (ortalvin.wasm), in a worker of its own (redraw_worker.js),
// which boot.js has started. The texts, layout and rules it shares with the
// windows are filled in from the shared layer when the page is built.
"use strict";

(() => {
  const facts = @facts@;
  const texts = facts.page;
  const spinRules = facts.spinEdit1Rules;
  // What the module's redraw returns (its RedrawOutcome).
  const redrawn = facts.redrawOutcomes.drawn;
  const figureRefused = facts.redrawOutcomes.figureRefused;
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
  const offline = document.getElementById("Offline");
  const errorBox = document.getElementById("ErrorBox");
  const errorText = document.getElementById("ErrorText");
  const description = document.getElementById("ImageDescription");
  const controls = [button, spin, spinUp, spinDown, ...radios, figureInput];


  let worker = null;
  let spinValue = Number(spin.value);

  function itemIndex() {
    return radios.findIndex((radio) => radio.checked);
  }

  function filledIn(text, values) {
    return text.replace(/\{(\w+)\}/g, (_, name) => values[name]);
  }

  // The message of an exception the page itself meets: running out of
  // memory says so, anything else its own words.
  function messageOf(error) {
    if (error instanceof RangeError) {
      return facts.outOfMemory;
    }
    return String(error && error.message ? error.message : error);
  }

  function showError(message) {
    errorText.textContent = message;
    if (!errorBox.open) {
      errorBox.showModal();
    }
  }

  // The picture, sized by first_plot.js, painted a band of rows at a time as
  // the worker sends them.
  const picture = window.ortalvinPicture;

  function paintBand({ top, rows, pixels }) {
    const bytes = new Uint8ClampedArray(pixels);
    image.getContext("2d").putImageData(new ImageData(bytes, image.width, rows), 0, top);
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
    picture.fitArea(answer, request.ratio);
    areaPixels = answer.areaWidth * answer.areaHeight;
    // The module's description of what the area shows, as the windows'; a
    // screen reader hears it after each redraw.
    description.textContent = answer.description;
    if (answer.outcome === figureRefused) {
      showError(`${answer.failure}\n${texts.notTaken}`);
    } else if (answer.outcome !== redrawn) {
      showError(answer.failure);
    } else {
      drawnSpinValue = request.value;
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
    if (message.paused !== undefined) {
      window.ortalvinTest.paused = message.paused;
      ++window.ortalvinTest.pauses;
      return;
    }
    if (message.picture === undefined && message.band === undefined) {
      answered(message);
      return;
    }
    try {
      if (message.picture) {
        picture.start(message.picture, answering.request.ratio);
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
    if (done.kind === "redraw" || done.kind === "takeFigure") {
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
    if (worker !== null) {
      sendNext();
    }
    return entry.promise;
  }

  function redrawRequest(kind, value) {
    return { kind, value, model: itemIndex(), ratio: pixelRatio(), figure: figureShown };
  }

  function redraw(value = () => spinValue) {
    return ask("redraw", () => [redrawRequest("redraw", value()), []], areaPixels);
  }

  function redrawOnRequest() {
    redraw();
  }

  // ---- The spin edit: its value changes only by its buttons and keys. ----

  function setSpinValue(value) {
    spinValue = Math.min(spinRules.maximum, Math.max(spinRules.minimum, value));
    spin.value = String(spinValue);
    spin.setAttribute("aria-valuenow", spin.value);
  }

  function step(direction) {
    setSpinValue(spinValue + direction * spinRules.increment);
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
        timer = setInterval(() => step(direction), spinRules.repeatInterval);
      }, spinRules.repeatDelay);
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

  // The arrow keys move to the next or previous item, wrapping round, and
  // select it, as in the window's group; not every engine's radio group does.
  const arrowSteps = { ArrowDown: 1, ArrowRight: 1, ArrowUp: -1, ArrowLeft: -1 };
  document.getElementById("RadioGroup1").addEventListener("keydown", (event) => {
    const direction = arrowSteps[event.key];
    if (direction === undefined || event.altKey || event.ctrlKey || event.metaKey ||
        event.shiftKey) {
      return;
    }
    event.preventDefault();
    const next = radios[(radios.indexOf(event.target) + direction + radios.length) % radios.length];
    next.focus();
    if (!next.checked) {
      next.checked = true;
      redrawOnRequest();
    }
  });

  // ---- The screen's pixel ratio ----

  // Browser zoom changes devicePixelRatio in Chromium and Firefox. WebKit
  // keeps it, and shows zoom only as a viewport that narrows in CSS pixels
  // while the window keeps its width: the zoom is read from that, relative
  // to the page's start, as a window's other side bars make the two widths
  // differ unzoomed.
  const zoomKeepsRatio = /AppleWebKit/.test(navigator.userAgent) &&
    !/Chrome|Chromium|Edg/.test(navigator.userAgent) && window.visualViewport !== undefined;
  let viewport = zoomKeepsRatio
    ? { outer: window.outerWidth, inner: window.visualViewport.width, zoom: 1 }
    : null;

  function followZoom() {
    const inner = window.visualViewport.width;
    if (window.outerWidth === viewport.outer && inner > 0) {
      viewport.zoom = Math.round(1000 * viewport.zoom * viewport.inner / inner) / 1000;
    }
    viewport = { outer: window.outerWidth, inner, zoom: viewport.zoom };
  }

  function pixelRatio() {
    return viewport === null ? window.devicePixelRatio : window.devicePixelRatio * viewport.zoom;
  }

  // Browser zoom or another monitor: the picture is drawn again at once at
  // the new ratio, for the spin value it showed.
  let drawnRatio = 0;
  function redrawAtNewRatio() {
    if (pixelRatio() !== drawnRatio) {
      drawnRatio = pixelRatio();
      redraw(() => drawnSpinValue);
    }
  }

  function followPixelRatio() {
    drawnRatio = pixelRatio();
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener("change", () => {
      redrawAtNewRatio();
      followPixelRatio();
    }, { once: true });
  }

  function followZoomAndPixelRatio() {
    followPixelRatio();
    if (viewport !== null) {
      window.visualViewport.addEventListener("resize", () => {
        followZoom();
        redrawAtNewRatio();
      });
    }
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
      figureName.textContent = texts.noFigure;
    } else if (width === 0) {
      figureName.textContent = filledIn(texts.figureEmpty, { name });
    } else {
      figureName.textContent = filledIn(texts.figureNamed, { name });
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
      showError(`${facts.cannotOpenFigure}\n${texts.notTaken}`);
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

  // ---- The tests' hooks ----

  if (window.ortalvinBoot.testHooks) {
    window.ortalvinTest = {
      // The point the worker waits at, until released; null while it runs.
      paused: null,
      // How often the worker has stopped at a point.
      pauses: 0,
      // The worker stops before each request of this kind until let go.
      hold(kind) {
        worker.postMessage({ testHold: kind });
      },
      letGo(kind) {
        worker.postMessage({ testLetGo: kind });
      },
      release() {
        this.paused = null;
        worker.postMessage({ testRelease: true });
      },
      // The figure files the worker keeps, in its turn among the requests.
      files() {
        return ask("testFiles", () => [{ kind: "testFiles" }, []], 0).then((a) => a.files);
      },
    };
  }

  // ---- Start: the first plot is drawn before the window shows. ----

  function startFailure(error) {
    if (location.protocol === "file:") {
      return texts.startFailures.fileUrl;
    }
    return error instanceof WebAssembly.CompileError || error instanceof WebAssembly.LinkError
      ? texts.startFailures.moduleDamaged
      : texts.startFailures.moduleMissing;
  }

  let failed = false;
  function failToStart(message) {
    if (failed) {
      return;
    }
    failed = true;
    document.body.classList.remove("loading");
    showError(message);
  }

  async function started(firstPlot) {
    showFigureName(null);
    await firstPlot;
    for (const control of controls) {
      control.disabled = false;
    }
    followZoomAndPixelRatio();
    document.body.classList.remove("loading");
    if (picture.firstPlot === null) {
      performance.mark("ortalvin-first-plot");
    }
    performance.mark("ortalvin-ready");
  }

  // Served from a secure origin, the page keeps its files for use without
  // the network; elsewhere it works the same, and says it is not kept.
  if (location.protocol !== "file:") {
    if (!window.isSecureContext || !("serviceWorker" in navigator)) {
      offline.textContent = texts.notKeptOffline;
    } else {
      navigator.serviceWorker.register("service_worker.js").catch((error) => {
        console.error("Ortalvin: the service worker that keeps the page was not registered:",
                      error);
      });
    }
  }

  // The controls stay disabled until the worker is there to answer them;
  // boot.js has started it and the module's compile.
  const boot = window.ortalvinBoot;
  if (boot.failure !== undefined) {
    failToStart(startFailure(boot.failure));
    return;
  }
  // The first redraw waits in the queue until the worker says it has started.
  const firstPlot = redraw();
  boot.listen((message) => {
    if (worker !== null) {
      received(message);
    } else if (message.compileFailure !== undefined) {
      failToStart(startFailure(message.compileFailure));
    } else if (message.workerFailure) {
      failToStart(location.protocol === "file:" ? texts.startFailures.fileUrl
                                                : texts.startFailures.workerMissing);
    } else if (message.startFailure !== undefined) {
      failToStart(texts.startFailures[message.startFailure]);
    } else {
      worker = boot.worker;
      sendNext();
      started(firstPlot);
    }
  });
})();
