// The page's start, the first script of its head: the module compiles while
// it downloads and the redraw worker starts beside it, before the rest of the
// page has loaded. page.js takes both over, with what the worker has said
// meanwhile. The one-file page has put the module, as a data: URL, and the
// worker's script in front of this, after its window and first plot.
"use strict";

window.ortalvinBoot = (() => {
  const said = [];
  let listener = (message) => said.push(message);
  const boot = {
    // Hands what the worker says, from its start on, to the handler.
    listen(handler) {
      listener = handler;
      for (const message of said.splice(0)) {
        handler(message);
      }
    },
  };

  function compileModule() {
    return fetch(window.ortalvinModuleUrl || "ortalvin.wasm").then((response) => {
      if (!response.ok) {
        throw new Error(`ortalvin.wasm: ${response.status}`);
      }
      // A server that gives the module another type is met by a compile
      // from its bytes.
      return response.headers.get("Content-Type") === "application/wasm"
        ? WebAssembly.compileStreaming(response)
        : response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
    });
  }

  function startWorker() {
    if (window.ortalvinWorkerScript) {
      const script = new Blob([window.ortalvinWorkerScript], { type: "text/javascript" });
      return new Worker(URL.createObjectURL(script));
    }
    return new Worker("redraw_worker.js");
  }

  try {
    boot.compiling = compileModule();
    boot.worker = startWorker();
  } catch (error) {
    boot.failure = error;
    return boot;
  }
  boot.worker.onmessage = ({ data }) => listener(data);
  // The worker's script could not be loaded or run.
  boot.worker.onerror = () => listener({ workerFailure: true });
  // A page opened with ?test-hooks lets its tests hold the worker at a named
  // point and look into it; without it there are no such points. Each
  // test-hold=KIND holds it before requests of that kind from its start on.
  const search = new URLSearchParams(location.search);
  boot.testHooks = search.has("test-hooks");
  const testHolds = boot.testHooks ? search.getAll("test-hold") : [];
  boot.compiling.then(
    (module) => boot.worker.postMessage({ module, testHooks: boot.testHooks, testHolds }),
    (error) => listener({ compileFailure: error }));
  return boot;
})();
