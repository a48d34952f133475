// The module runs here, away from the page, so that a long redraw leaves the
// page answering its controls. The module and the figure in its file system
// live only here; the page sends requests one at a time and paints the
// pixels this sends back.
"use strict";

// The figure the redraw looks for, kept in the module's file system.
const figureFile = "afb7.bmp";
// The figure being replaced, kept until the new one has been read.
const previousFile = "afb7.vorige.bmp";
const outOfMemory = "Out of memory.";
// What the module's redraw returns when it refused the figure
// (RedrawOutcome::FigureRefused).
const figureRefused = 2;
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

// What the curve shows, as the frame's scales read it; null when the model
// refuses the value.
function curveFacts(value, model) {
  const address = module._ortalvinCurveFacts(value, model);
  return address === 0 ? null : Array.from(module.HEAPF64.subarray(address / 8, address / 8 + 3));
}

function redraw({ value, model, ratio }) {
  const outcome = module._ortalvinRedraw(value, model, ratio);
  const answer = {
    outcome,
    failure: outcome === 0 ? "" : module.UTF8ToString(module._ortalvinFailure()),
    description: module.UTF8ToString(module._ortalvinDescription()),
    areaWidth: module._ortalvinAreaWidth(),
    areaHeight: module._ortalvinAreaHeight(),
    facts: outcome === 0 ? curveFacts(value, model) : null,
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

function answer(request) {
  const reply = handlers[request.kind](request);
  postMessage(reply);
}

// The module's bytes beside this script; null when they cannot be read.
async function fetchModule() {
  try {
    const response = await fetch("ortalvin.wasm");
    return response.ok ? await response.arrayBuffer() : null;
  } catch {
    return null;
  }
}

// The page in five files has the module's script and bytes beside this one;
// the one-file page puts the script in front of this one and sends the bytes.
async function start({ wasm }) {
  if (typeof createOrtalvin !== "function") {
    try {
      importScripts("ortalvin.js");
    } catch {
      postMessage({ startFailure: "scriptMissing" });
      return;
    }
  }
  const binary = wasm || await fetchModule();
  if (binary === null) {
    postMessage({ startFailure: "moduleMissing" });
    return;
  }
  createOrtalvin({ wasmBinary: binary }).then(
    (loaded) => {
      module = loaded;
      onmessage = (event) => answer(event.data);
      postMessage({ started: true });
    },
    (error) => postMessage({ startFailure: String(error && error.message ? error.message : error) }));
}

onmessage = (event) => start(event.data);
