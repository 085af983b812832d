// The three programs' frames at any angle, drawn by their own code built to WebAssembly
// (lab-core.js, from lab.cpp), painted onto 320x200 canvases in the default VGA palette. The lab
// and the index's live pictures share it.
'use strict';

window.cubesFrames = (function () {
  const programs = ['wirecube', 'facecube', 'cullcube'];
  const width = 320;
  const height = 200;
  const frameBytes = width * height;

  // Resolves to the painter once the module is loaded, or rejects with a sentence that says why.
  function load() {
    if (typeof cubesLab !== 'function') return Promise.reject(new Error('lab-core.js did not load'));
    return cubesLab().then(function (core) {
      const palette = core.HEAPU8.slice(core._lab_palette(), core._lab_palette() + 3 * 256);
      const bytes = new Uint8Array(4);
      const word = new Uint32Array(bytes.buffer);
      const colours = new Uint32Array(256);
      for (let i = 0; i < 256; i++) {
        bytes.set([palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 255]);
        colours[i] = word[0];
      }
      const pictures = new Map(); // canvas -> its image and the frame it holds

      function pictureOf(canvas) {
        let p = pictures.get(canvas);
        if (!p) {
          const context = canvas.getContext('2d', { alpha: false });
          const image = context.createImageData(width, height);
          p = { context, image, pixels: new Uint32Array(image.data.buffer), indices: new Uint8Array(frameBytes) };
          pictures.set(canvas, p);
        }
        return p;
      }

      const painter = {
        programs,
        palette,
        colours,
        // The solid programs' first greys, as the programs name them: face f is filled in that
        // grey plus f.
        greys: { facecube: core._lab_first_grey(1), cullcube: core._lab_first_grey(2) },
        // Paints the program's frame at the angle onto the canvas; returns the frame's palette
        // indices (kept until the canvas is painted again).
        paint(canvas, program, angle) {
          return show(canvas, core._lab_frame(programs.indexOf(program), angle), `${program} at ${angle}`);
        },
        // Paints the program's off-screen frame after the first `step` steps of its drawing
        // loop, with the first `pixels` writes of the next (lab.cpp says how).
        paintStep(canvas, program, angle, step, pixels) {
          return show(canvas, core._lab_step_frame(programs.indexOf(program), angle, step, pixels),
            `${program} at ${angle} after step ${step}`);
        },
        // Each program's steps at the angle: for each, the value written, the pixel count, an
        // edge's walk or a face's rows.
        steps(angle) {
          return JSON.parse(core.UTF8ToString(core._lab_steps(angle)));
        },
        // Every write to the pixel at the angle, program by program.
        history(angle, x, y) {
          return JSON.parse(core.UTF8ToString(core._lab_history(angle, x, y)));
        },
        // What the code computed on the way to the three frames at the angle (lab.cpp says what).
        overlay(angle) {
          return JSON.parse(core.UTF8ToString(core._lab_overlay(angle)));
        },
      };

      function show(canvas, at, what) {
        if (!at) throw new Error(`no frame for ${what}`);
        const p = pictureOf(canvas);
        p.indices.set(core.HEAPU8.subarray(at, at + frameBytes));
        for (let i = 0; i < frameBytes; i++) p.pixels[i] = colours[p.indices[i]];
        p.context.putImageData(p.image, 0, 0);
        return p.indices;
      }
      return painter;
    }, function (error) {
      throw new Error(location.protocol === 'file:'
        ? 'pages opened from a file cannot load WebAssembly: serve the folder over HTTP'
        : String(error));
    });
  }

  return { programs, width, height, load };
})();
