@moduleScript@
// The module runs here, away from the page, so that a long redraw leaves the
// page answering its controls. The module and the figure in its file system
// live only here; the page compiles the module and sends it, then sends
// requests one at a time and paints the pixels this sends back. The build
// puts the module's own script (emscripten's) in front of this, so that the
// worker is one file.
"use strict";

// The figure the redraw looks for, kept in the module's file system.
const figureFile = "@figureFile@";
// The figure being replaced, kept until the new one has been read.
const previousFile = "afb7.vorige.bmp";
const outOfMemory = "@outOfMemory@";
// What the module's redraw returns when it refused the figure
// (RedrawOutcome::FigureRefused).
const figureRefused = @redrawOutcomes.figureRefused@;
// Rows sent to the page at a time: a few MiB even for the widest figure.
const bandPixels = 1 << 22;

let module = null;

// The picture's size, then its RGBA rows a band at a time, each band handed
// over as it is made: the page paints them as they come, and neither side
// holds the whole picture twice.
function sendPicture() {
  const width = module._ortalvinPictureWidth();
  const height = module._ortalvinPictureHeight();
  postMessage({ picture: { width, height } });
  const band = Math.max(1, Math.floor(bandPixels / Math.max(width, 1)));
  for (let top = 0; top < height; top += band) {
    const rows = Math.min(band, height - top);
    const address = module._ortalvinRgbaRows(top, rows);
    if (address === 0) {
      throw new RangeError(outOfMemory);
    }
    const pixels = module.HEAPU8.slice(address, address + width * rows * 4).buffer;
    postMessage({ band: { top, rows, pixels } }, [pixels]);
  }
  return width;
}

function redraw({ value, model, ratio }) {
  const outcome = module._ortalvinRedraw(value, model, ratio);
  const answer = {
    outcome,
    failure: outcome === @redrawOutcomes.drawn@ ? "" : module.UTF8ToString(module._ortalvinFailure()),
    description: module.UTF8ToString(module._ortalvinDescription()),
    areaWidth: module._ortalvinAreaWidth(),
    areaHeight: module._ortalvinAreaHeight(),
  };
  try {
    answer.width = sendPicture();
    return answer;
  } catch (error) {
    answer.paintFailure = error instanceof RangeError ? outOfMemory : String(error.message);
    return answer;
  }
}

// The name the module's description gives the figure: the user's own.
let figureName = figureFile;

function nameFigure(name) {
  figureName = name;
  module.ccall("ortalvinNameFigure", null, ["string"], [name]);
}

// The new figure stays only if the redraw can read it; otherwise the one it
// had, or none, stays, and so does its name.
function takeFigure(request) {
  const hadFigure = module.FS.analyzePath(figureFile).exists;
  if (hadFigure) {
    module.FS.rename(figureFile, previousFile);
  }
  module.FS.writeFile(figureFile, new Uint8Array(request.bytes), { canOwn: true });
  const previousName = figureName;
  nameFigure(request.figure);
  const answer = redraw(request);
  if (answer.outcome === figureRefused) {
    nameFigure(previousName);
    module.FS.unlink(figureFile);
    if (hadFigure) {
      module.FS.rename(previousFile, figureFile);
    }
  } else if (hadFigure) {
    module.FS.unlink(previousFile);
  }
  return answer;
}

function removeFigure() {
  module.FS.unlink(figureFile);
  return {};
}

const handlers = { redraw, takeFigure, removeFigure };

// ---- The tests' hooks: the points the worker is held at, and a look at its files. ----

const held = new Set();
let release = null;

function pausedAt(point) {
  if (!held.has(point)) {
    return Promise.resolve();
  }
  postMessage({ paused: point });
  return new Promise((resolve) => { release = resolve; });
}

function testMessage(message) {
  if (message.testHold !== undefined) {
    held.add(message.testHold);
  } else if (message.testLetGo !== undefined) {
    held.delete(message.testLetGo);
  } else if (message.testRelease !== undefined) {
    const resume = release;
    release = null;
    resume();
  } else {
    return false;
  }
  return true;
}

function testFiles() {
  return { files: module.FS.readdir(module.FS.cwd()).filter((name) => name.endsWith(".bmp")) };
}

// ---- Start ----

// Requests are answered one after the other, each after the one before it,
// even while one is held.
let queue = null;

// Each kind of request is a point a test may hold it at before it runs.
function answer(request) {
  const handler = handlers[request.kind];
  queue = queue.then(() => pausedAt(request.kind)).then(() => postMessage(handler(request)));
}

function start({ module: compiled, testHooks, testHolds }) {
  if (testHooks) {
    handlers.testFiles = testFiles;
    testHolds.forEach((kind) => held.add(kind));
  }
  queue = createOrtalvin({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(compiled, imports).then(
        (instance) => receive(instance, compiled),
        () => postMessage({ startFailure: "moduleDamaged" }));
      return {};
    },
  }).then((loaded) => {
    module = loaded;
    postMessage({ started: true });
  });
  onmessage = ({ data }) => {
    if (!(testHooks && testMessage(data))) {
      answer(data);
    }
  };
}

onmessage = (event) => start(event.data);
