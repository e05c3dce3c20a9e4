// Keeps the picture 4:3 and as large as the window allows, in whole device pixels; pixel-sharp
// where both of the screen's axes scale by whole factors. The text screen the system leaves
// gets a font that fits its 80 × 25 characters into the window.
(function () {
  'use strict';

  function available() {
    const hint = document.getElementById('hint');
    const hintHeight = hint && getComputedStyle(hint).display !== 'none' ? hint.offsetHeight : 0;
    return {width: window.innerWidth, height: Math.max(0, window.innerHeight - hintHeight)};
  }

  function layout() {
    const room = available();
    const canvas = document.getElementById('screen');
    if (canvas) {
      const ratio = window.devicePixelRatio || 1;
      const thirds = Math.floor(Math.min(room.height * ratio, (room.width * ratio * 3) / 4) / 3);
      const width = thirds * 4;
      const height = thirds * 3;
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
