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
    ...drawnPlot(),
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

// ---- Saving: the plot the area shows, as ortalvin-render writes it. ----

// The radio item and the spin value of the plot the area shows whole; the
// item is -1 while there is none to save.
function drawnPlot() {
  return { drawnItem: module._ortalvinDrawnItem(), drawnSpinValue: module._ortalvinDrawnSpinValue() };
}

const crcTable = Array.from({ length: 256 }, (_, byte) => {
  let crc = byte;
  for (let bit = 0; bit < 8; ++bit) {
    crc = crc & 1 ? 0xEDB88320 ^ (crc >>> 1) : crc >>> 1;
  }
  return crc >>> 0;
});

// A PNG chunk: its length, its type, its data and the CRC of type and data.
function pngChunk(type, data) {
  const chunk = new Uint8Array(12 + data.length);
  const view = new DataView(chunk.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; ++i) {
    chunk[4 + i] = type.charCodeAt(i);
  }
  chunk.set(data, 8);
  let crc = 0xFFFFFFFF;
  for (let i = 4; i < 8 + data.length; ++i) {
    crc = crcTable[(crc ^ chunk[i]) & 0xFF] ^ (crc >>> 8);
  }
  view.setUint32(8 + data.length, (crc ^ 0xFFFFFFFF) >>> 0);
  return chunk;
}

// A row of RGBA bytes into `out` as a PNG row of RGB bytes after the Paeth
// filter, which the tool's writer takes for drawings too: each byte less
// the one its left, upper and upper left neighbours predict. `rows` holds
// the raw row above it and takes this one's.
function filterRow(rgba, width, rows, out) {
  out[0] = 4;
  for (let x = 0; x < width; ++x) {
    for (let channel = 0; channel < 3; ++channel) {
      const i = x * 3 + channel;
      const value = rgba[x * 4 + channel];
      const left = x > 0 ? rows.current[i - 3] : 0;
      const up = rows.above[i];
      const upLeft = x > 0 ? rows.above[i - 3] : 0;
      const estimate = left + up - upLeft;
      const fromLeft = Math.abs(estimate - left);
      const fromUp = Math.abs(estimate - up);
      const fromUpLeft = Math.abs(estimate - upLeft);
      const predicted = fromLeft <= fromUp && fromLeft <= fromUpLeft ? left
        : fromUp <= fromUpLeft ? up : upLeft;
      rows.current[i] = value;
      out[1 + i] = value - predicted;
    }
  }
  [rows.above, rows.current] = [rows.current, rows.above];
}

// The picture as a PNG of 8-bit RGB, every pixel opaque as the surface's
// are, without a colour profile, as the tool writes it; zlib's deflate is
// the browser's own. The rows go a band at a time, so the picture is never
// held twice.
async function pngOfPicture() {
  const width = module._ortalvinPictureWidth();
  const height = module._ortalvinPictureHeight();
  const deflate = new CompressionStream("deflate");
  const compressed = new Response(deflate.readable).arrayBuffer();
  const writer = deflate.writable.getWriter();
  // The row above the first is all zeros.
  const raw = { above: new Uint8Array(width * 3), current: new Uint8Array(width * 3) };
  const rowBytes = 1 + width * 3;
  const band = Math.max(1, Math.floor(bandPixels / width));
  for (let top = 0; top < height; top += band) {
    const rows = Math.min(band, height - top);
    const address = module._ortalvinRgbaRows(top, rows);
    if (address === 0) {
      throw new RangeError(outOfMemory);
    }
    const rgba = module.HEAPU8.subarray(address, address + width * rows * 4);
    const filtered = new Uint8Array(rows * rowBytes);
    for (let y = 0; y < rows; ++y) {
      filterRow(rgba.subarray(y * width * 4), width, raw,
                filtered.subarray(y * rowBytes, (y + 1) * rowBytes));
    }
    await writer.write(filtered);
  }
  await writer.close();
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  // 8 bits a channel, RGB, deflate, adaptive filtering, no interlace.
  header.set([8, 2, 0, 0, 0], 8);
  const signature = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
  return new Blob([signature, pngChunk("IHDR", header),
                   pngChunk("IDAT", new Uint8Array(await compressed)),
                   pngChunk("IEND", new Uint8Array(0))], { type: "image/png" });
}

// What the page saves, with the plot it shows; nothing while it shows none,
// as a redraw asked for before may have left.
async function savePicture() {
  const drawn = drawnPlot();
  if (drawn.drawnItem < 0) {
    return drawn;
  }
  try {
    return { ...drawn, png: await pngOfPicture() };
  } catch (error) {
    return { ...drawn, saveFailure: error instanceof RangeError ? outOfMemory : String(error.message) };
  }
}

function saveTable({ decimalMark }) {
  const drawn = drawnPlot();
  if (drawn.drawnItem < 0) {
    return drawn;
  }
  const address = module._ortalvinTable(decimalMark);
  return address === 0 ? { ...drawn, saveFailure: outOfMemory }
    : { ...drawn, table: module.UTF8ToString(address) };
}

const handlers = { redraw, takeFigure, removeFigure, savePicture, saveTable };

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

// Each kind of request is a point a test may hold it at before it runs. A
// handler may answer later, and the next request waits for it.
function answer(request) {
  const handler = handlers[request.kind];
  queue = queue.then(() => pausedAt(request.kind)).then(() => handler(request))
    .then((answer) => postMessage(answer));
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
