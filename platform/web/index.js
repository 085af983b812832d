// The index's live pictures: the three programs' frames at the VGA's 70.086 a second, drawn by
// their own code (lab-frames.js). Until the code is loaded, and wherever it cannot be, the still
// pictures of frame 30 stay; a visitor who asks for less motion gets frame 30, drawn.
'use strict';

(function () {
  const rate = 70.086;
  const still = 30;
  const list = document.getElementById('live');
  const canvases = Array.from(list.querySelectorAll('canvas[data-program]'));
  const lessMotion = window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches;

  cubesFrames.load().then(function (painter) {
    let shown = -1;
    function show(angle) {
      for (const canvas of canvases) painter.paint(canvas, canvas.dataset.program, angle);
      list.dataset.angle = String(angle);
      shown = angle;
    }
    show(lessMotion ? still : 0);
    for (const canvas of canvases) {
      canvas.hidden = false;
      canvas.previousElementSibling.hidden = true;
    }
    if (lessMotion) return;
    const origin = performance.now();
    // The frame the programs would show now: a refresh the page came too late for is not shown.
    function tick(now) {
      requestAnimationFrame(tick);
      const angle = Math.floor(Math.max(0, now - origin) * rate / 1000) % 360;
      if (angle !== shown) show(angle);
    }
    requestAnimationFrame(tick);
  }, function () {});
})();
