// The picture on the canvas and the window's area round it, and the first
// plot before the module has loaded: the build drew it with the module's own
// code at the common pixel ratios, so that the window shows with its first
// plot at once. The module's first redraw then paints the same pixels over it.
// Runs as the window has been parsed, before the page's other scripts.
"use strict";

window.ortalvinPicture = (() => {
  const minimumClientWidth = @minimumClientWidth@;
  const minimumClientHeight = @minimumClientHeight@;
  const form = document.getElementById("Form1");
  const image = document.getElementById("Image1");

  // The picture, one device pixel to a surface pixel.
  function start({ width, height }, ratio) {
    image.width = width;
    image.height = height;
    image.style.width = `${width / ratio}px`;
    image.style.height = `${height / ratio}px`;
  }

  // The window's area fitted round the picture.
  function fitArea({ areaWidth, areaHeight }, ratio) {
    form.style.width = `${Math.max(Math.ceil(areaWidth / ratio), minimumClientWidth)}px`;
    form.style.height = `${Math.max(Math.ceil(areaHeight / ratio), minimumClientHeight)}px`;
  }

  // An opaque colour 0xRRGGBB as the word of its bytes R, G, B, A.
  function rgbaWord(colour) {
    const bytes = new Uint8Array([colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF, 0xFF]);
    return new Uint32Array(bytes.buffer)[0];
  }

  // The first colour, the page's, is laid first; then the runs of the others.
  function paintRuns(plot) {
    const colours = plot.colours.map(rgbaWord);
    const pixels = new Uint32Array(plot.width * plot.height).fill(colours[0]);
    let at = 0;
    for (const [, colour, length] of plot.runs.matchAll(/([a-z])(\d+)/g)) {
      const end = at + Number(length);
      if (colour !== "a") {
        pixels.fill(colours[colour.charCodeAt(0) - 97], at, end);
      }
      at = end;
    }
    const rgba = new Uint8ClampedArray(pixels.buffer);
    image.getContext("2d").putImageData(new ImageData(rgba, plot.width, plot.height), 0, 0);
  }

  // The screen's ratio is the page's at its start (page.js), where browser
  // zoom has not yet been followed.
  // Only the plot of the screen's ratio is parsed: the others would hold the
  // window back by as long again.
  function showFirstPlot() {
    const block = [...document.querySelectorAll("script.firstPlot")]
      .find(({ dataset }) => Number(dataset.ratio) === window.devicePixelRatio);
    if (block === undefined) {
      return null;
    }
    const plot = JSON.parse(block.textContent);
    start(plot, plot.ratio);
    paintRuns(plot);
    fitArea(plot, plot.ratio);
    document.getElementById("ImageDescription").textContent = plot.description;
    document.body.classList.add("firstPlotShown");
    performance.mark("ortalvin-first-plot");
    return plot;
  }

  return { start, fitArea, firstPlot: showFirstPlot() };
})();
