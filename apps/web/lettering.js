// Your own words on the glass: index.html?text=happy/new%20year&text=... sets each text as one
// page picture (320 × 200, one bit a pixel) with the canvas's text drawing in a bold sans-serif,
// by the desktop's rules: '/' breaks a line, each line and the block are centred, 20 pixels clear
// at the sides and 12 above and below, the largest size that fits, refused when the letters would
// be under 24 pixels high; fewer than five texts repeat in order. A character that no font of the
// browser can draw (it would show as the browser's box for a missing letter) is refused too. The five pictures are left in
// window.glasspanePictures for the system to take at start-up; a refusal is shown on the page
// and the system does not start.
(function () {
  'use strict';

  const Width = 320;
  const Height = 200;
  const SideMargin = 20;
  const TopMargin = 12;
  const LeastLetterHeight = 24;
  const MostEm = 96;
  const PageCount = 5;
  // In 1/64 em, as the desktop sets them: baseline to baseline, the least gap between lines,
  // the outline's growth (half on each side) and the extra space between letters.
  const LinePitch64 = 58;
  const LineGap64 = 8;
  const Embolden64 = 4;
  const Tracking64 = 3;

  const scratch = document.createElement('canvas');
  const context = scratch.getContext('2d', {willReadFrequently: true});

  function useSize(em) {
    context.font = `bold ${em}px "DejaVu Sans", sans-serif`;
    context.letterSpacing = `${(em * (Embolden64 + Tracking64)) / 64}px`;
    context.lineWidth = (em * Embolden64) / 64;
    context.lineJoin = 'round';
    context.textBaseline = 'alphabetic';
    context.textAlign = 'left';
  }

  // One line drawn at `em` and thresholded: its set pixels as [x, y] from the pen's start on the
  // baseline, and their box; null for a line without ink.
  function drawLine(text, em) {
    useSize(em);
    const pad = 2 * em;
    const width = Math.ceil(context.measureText(text).width) + 2 * pad;
    const height = 4 * em;
    if (scratch.width < width) scratch.width = width;
    if (scratch.height < height) scratch.height = height;
    useSize(em);  // resizing the canvas resets its state
    context.fillStyle = '#000';
    context.fillRect(0, 0, width, height);
    context.fillStyle = '#fff';
    context.strokeStyle = '#fff';
    const baseline = 3 * em;
    context.fillText(text, pad, baseline);
    context.strokeText(text, pad, baseline);
    const data = context.getImageData(0, 0, width, height).data;
    const pixels = [];
    let left = Infinity, right = -Infinity, top = Infinity, bottom = -Infinity;
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        if (data[(y * width + x) * 4] < 128) continue;
        const px = x - pad, py = y - baseline;
        pixels.push(px, py);
        left = Math.min(left, px);
        right = Math.max(right, px);
        top = Math.min(top, py);
        bottom = Math.max(bottom, py);
      }
    }
    return pixels.length === 0 ? null : {pixels, left, right, top, bottom};
  }

  // A character drawn alone, as a string of its thresholded pixels.
  const probe = document.createElement('canvas');
  probe.width = 64;
  probe.height = 64;
  const probeContext = probe.getContext('2d', {willReadFrequently: true});
  function drawnAlone(character) {
    probeContext.fillStyle = '#000';
    probeContext.fillRect(0, 0, 64, 64);
    probeContext.fillStyle = '#fff';
    probeContext.font = 'bold 40px "DejaVu Sans", sans-serif';
    probeContext.fillText(character, 8, 48);
    const data = probeContext.getImageData(0, 0, 64, 64).data;
    let bits = '';
    for (let i = 0; i < data.length; i += 4) bits += data[i] >= 128 ? '1' : '0';
    return bits;
  }
  let missing = null;  // what a letter no font has looks like: a code point nothing covers

  function missingLetter(text) {
    missing ??= drawnAlone(String.fromCodePoint(0x10FFFD));
    for (const character of new Set(text)) {
      if (character === '/' || /\s/u.test(character)) continue;
      if (drawnAlone(character) === missing) return character;
    }
    return null;
  }

  function letterHeight(em) {
    useSize(em);
    return Math.floor(context.measureText('H').actualBoundingBoxAscent + (em * Embolden64) / 64);
  }

  // The page laid out at `em`, or null when it does not fit inside the margins.
  function layOut(lines, em) {
    const drawn = lines.map((line) => drawLine(line, em));
    let pitch = Math.round((em * LinePitch64) / 64);
    for (let i = 0; i + 1 < drawn.length; ++i) {
      if (drawn[i] && drawn[i + 1]) {
        pitch = Math.max(pitch,
          drawn[i].bottom + 1 - drawn[i + 1].top + Math.ceil((em * LineGap64) / 64));
      }
    }
    let top = Infinity, bottom = -Infinity;
    for (let i = 0; i < drawn.length; ++i) {
      if (!drawn[i]) continue;
      if (drawn[i].right - drawn[i].left + 1 > Width - 2 * SideMargin) return null;
      top = Math.min(top, drawn[i].top + i * pitch);
      bottom = Math.max(bottom, drawn[i].bottom + i * pitch);
    }
    if (top === Infinity) return {drawn, pitch, top: 0, height: 0};
    const height = bottom - top + 1;
    return height > Height - 2 * TopMargin ? null : {drawn, pitch, top, height};
  }

  function refusal(message) {
    const error = new Error(message);
    error.refusal = true;
    return error;
  }

  // One page's picture, 8000 bytes, bit 7 the leftmost pixel.
  function setPage(text, page) {
    if (text.includes('\uFFFD')) throw refusal(`page ${page}: the text is not UTF-8`);
    const lacking = missingLetter(text);
    if (lacking !== null) {
      const code = lacking.codePointAt(0).toString(16).toUpperCase().padStart(4, '0');
      const shown = /\p{Cc}/u.test(lacking) ? '' : `'${lacking}' `;
      throw refusal(`page ${page}: no font of this browser has a letter for ${shown}(U+${code})`);
    }
    const lines = text.split('/');
    let least = MostEm;
    while (least > 1 && letterHeight(least - 1) >= LeastLetterHeight) --least;
    // The largest size that fits, found by halving: a smaller size never needs more room.
    let layout = layOut(lines, least);
    if (layout) {
      let low = least, high = MostEm;
      while (low < high) {
        const middle = Math.ceil((low + high) / 2);
        const tried = layOut(lines, middle);
        if (tried) {
          low = middle;
          layout = tried;
        } else {
          high = middle - 1;
        }
      }
    }
    if (!layout) {
      throw refusal(`page ${page} ("${text}") does not fit on the glass with letters of ` +
        `${LeastLetterHeight} pixels or more: shorten it or break its lines with /`);
    }
    const picture = new Uint8Array(Width * Height / 8);
    const rasterTop = Math.floor((Height - layout.height) / 2);
    layout.drawn.forEach((line, i) => {
      if (!line) return;
      const dx = Math.floor((Width - (line.right - line.left + 1)) / 2) - line.left;
      const dy = rasterTop - layout.top + i * layout.pitch;
      for (let k = 0; k < line.pixels.length; k += 2) {
        const x = line.pixels[k] + dx, y = line.pixels[k + 1] + dy;
        picture[y * (Width / 8) + (x >> 3)] |= 0x80 >> (x & 7);
      }
    });
    return picture;
  }

  // The five pictures from one to five texts, repeated in order; throws a refusal.
  function setPages(texts) {
    if (texts.length === 0) throw refusal('no text to set');
    if (texts.length > PageCount) {
      throw refusal(`${texts.length} texts; the glass shows at most ${PageCount} pages`);
    }
    const set = texts.map((text, i) => setPage(text, i + 1));
    const pages = new Uint8Array(PageCount * Width * Height / 8);
    for (let p = 0; p < PageCount; ++p) pages.set(set[p % set.length], p * set[0].length);
    return pages;
  }

  function showRefusal(message) {
    document.body.dataset.error = message;
    const screen = document.getElementById('screen');
    const view = document.getElementById('view');
    const shown = document.createElement('p');
    shown.id = 'refusal';
    shown.textContent = message;
    if (view) view.replaceWith(shown); else document.body.prepend(shown);
    if (screen) screen.remove();
    const hint = document.getElementById('hint');
    if (hint) {
      hint.textContent = 'index.html?text=happy/new%20year&text=...: one to five pages, / breaks a line';
    }
  }

  // Sets the query's texts, if any, then loads the system's script; a refusal stops there.
  function start(script) {
    const texts = new URLSearchParams(window.location.search).getAll('text');
    if (texts.length > 0) {
      try {
        window.glasspanePictures = setPages(texts);
      } catch (error) {
        if (!error.refusal) throw error;
        showRefusal(`glasspane: ${error.message}`);
        return;
      }
    }
    const element = document.createElement('script');
    element.src = script;
    document.body.appendChild(element);
  }

  window.glasspaneLettering = {setPage, setPages, start};
})();
