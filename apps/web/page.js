// Keeps the picture in its box (4:3 for the screen; a stage's canvas says its own in
// data-across and data-down) and as large as the window allows, in whole device pixels;
// pixel-sharp where both of the picture's axes scale by whole factors. The text screen the system leaves
// gets a font that fits its 80 × 25 characters into the window.
(function () {
  'use strict';

  // The window less the lines of text and the stage buttons shown with the picture.
  function available() {
    let taken = 0;
    for (const id of ['hint', 'caption', 'stages']) {
      const element = document.getElementById(id);
      if (element && !element.hidden && getComputedStyle(element).display !== 'none') {
        taken += element.offsetHeight;
      }
    }
    return {width: window.innerWidth, height: Math.max(0, window.innerHeight - taken)};
  }

  function layout() {
    const room = available();
    const canvas = document.getElementById('screen');
    if (canvas) {
      const ratio = window.devicePixelRatio || 1;
      const across = Number(canvas.dataset.across) || 4;
      const down = Number(canvas.dataset.down) || 3;
      const unit = Math.floor(Math.min((room.height * ratio) / down, (room.width * ratio) / across));
      const width = unit * across;
      const height = unit * down;
      canvas.style.width = width / ratio + 'px';
      canvas.style.height = height / ratio + 'px';
      const whole = width % canvas.width === 0 && height % canvas.height === 0;
      canvas.style.imageRendering = whole ? 'pixelated' : 'auto';
    }
    const text = document.getElementById('text-screen');
    if (text) {
      const size = Math.floor(Math.min(room.width / (80 * 0.62), room.height / (25 * 1.25)));
      text.style.fontSize = Math.max(6, size) + 'px';
    }
  }

  window.glasspaneLayout = layout;
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  document.addEventListener('DOMContentLoaded', layout);
  if (document.readyState !== 'loading') layout();
})();
