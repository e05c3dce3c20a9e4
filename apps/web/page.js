// Keeps the picture in its box (4:3 for the screen; a stage of the picture says its own in the
// hidden canvas's data-across and data-down) and as large as the window allows, in whole device
// pixels, and sharp at every size: the system draws its 320 × 400 screen (or a stage) into a
// hidden canvas, which is scaled up by whole factors with nearest-neighbour until it covers the
// box, then down to the box in one linear step, so no screen line is thicker or blurrier than
// its neighbours. The text screen
// the system leaves gets a font that fits its 80 × 25 characters into the window.
(function () {
  'use strict';

  const upscaled = document.createElement('canvas');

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

  // Draws the system's latest screen into the shown canvas.
  function present() {
    const screen = document.getElementById('screen');
    const view = document.getElementById('view');
    if (!screen || !view || view.width === 0 || view.height === 0) return;
    const across = Math.ceil(view.width / screen.width);
    const down = Math.ceil(view.height / screen.height);
    const out = view.getContext('2d', {alpha: false});
    if (view.width === across * screen.width && view.height === down * screen.height) {
      out.imageSmoothingEnabled = false;  // whole factors both ways: nearest-neighbour alone
      out.drawImage(screen, 0, 0, view.width, view.height);
      return;
    }
    if (upscaled.width !== across * screen.width || upscaled.height !== down * screen.height) {
      upscaled.width = across * screen.width;
      upscaled.height = down * screen.height;
    }
    const up = upscaled.getContext('2d', {alpha: false});
    up.imageSmoothingEnabled = false;
    up.drawImage(screen, 0, 0, upscaled.width, upscaled.height);
    out.imageSmoothingEnabled = true;
    out.imageSmoothingQuality = 'low';  // bilinear
    out.drawImage(upscaled, 0, 0, view.width, view.height);
  }

  function layout() {
    const room = available();
    const screen = document.getElementById('screen');
    const view = document.getElementById('view');
    if (view && !screen) {
      view.remove();  // the system has left its text screen
    } else if (view) {
      const ratio = window.devicePixelRatio || 1;
      const across = Number(screen.dataset.across) || 4;
      const down = Number(screen.dataset.down) || 3;
      const unit = Math.floor(Math.min((room.height * ratio) / down, (room.width * ratio) / across));
      const width = unit * across;
      const height = unit * down;
      if (view.width !== width || view.height !== height) {
        view.width = width;
        view.height = height;
      }
      view.style.width = width / ratio + 'px';
      view.style.height = height / ratio + 'px';
      present();
    }
    const text = document.getElementById('text-screen');
    if (text) {
      const size = Math.floor(Math.min(room.width / (80 * 0.62), room.height / (25 * 1.25)));
      text.style.fontSize = Math.max(6, size) + 'px';
    }
  }

  window.glasspaneLayout = layout;
  window.glasspanePresent = present;
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  document.addEventListener('DOMContentLoaded', layout);
  if (document.readyState !== 'loading') layout();
})();
