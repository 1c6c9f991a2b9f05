// The browser test's verdicts: each check prints ok or FAIL with what was expected and what came, and the
// screen comparisons save both frames and their difference when they fail.
'use strict';
const fs = require('fs');
const path = require('path');
const png = require('./png.js');

// A channel may differ this much (the browser decodes the pictures itself and keeps canvases
// premultiplied); this many pixels may differ more. A missing glyph or cursor is far more.
const TOLERANCE = 6;
const ALLOWED_PIXELS = 32;

const state = { failures: 0, screens: null, out: null };

function setFolders(screens, out) {
    state.screens = screens;
    state.out = out;
}

function check(ok, message) {
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${message}`);
    if (!ok) state.failures++;
    return ok;
}

function failures() {
    return state.failures;
}

// Compares a decoded picture with a reference frame (a file of the screens folder, or a decoded picture
// with its name); on a failure saves both and the difference (red: beyond the tolerance) under stem.
// Pictures scaled by the browser are compared reduced, with a tolerance and a count of their own.
function expectPicture(shot, reference, what, { stem = path.basename(String(reference), '.png'),
    allowed = ALLOWED_PIXELS, tolerance = TOLERANCE } = {}) {
    const expected = typeof reference === 'string' ? png.decode(fs.readFileSync(path.join(state.screens, reference)))
        : reference.image;
    const name = typeof reference === 'string' ? reference : reference.name;
    const result = png.compare(shot, expected, tolerance);
    const where = result.box ? ` in x ${result.box.left}..${result.box.right - 1}, y ${result.box.top}..${result.box.bottom - 1}` : '';
    const size = result.sizeDiffers ? ` (size ${shot.width}x${shot.height}, ${expected.width}x${expected.height} expected)` : '';
    const ok = check(!result.sizeDiffers && result.differing <= allowed,
        `${what}: ${name} expected${size}, ${result.differing} pixels differ by more than ${tolerance}${where}` +
        ` (at most ${allowed} may; largest difference ${result.worst} at ${result.worstAt})`);
    if (!ok) {
        const file = path.join(state.out, stem);
        png.write(`${file}-browser.png`, shot);
        png.write(`${file}-expected.png`, expected);
        if (result.diff) png.write(`${file}-difference.png`, result.diff);
        console.log(`     saved ${file}-browser.png, -expected.png and -difference.png`);
    }
    return ok;
}

// Compares the canvas as the page shows it with a reference frame of the screens folder.
async function expectScreen(page, reference, what) {
    const canvas = await page.$('#canvas');
    const shot = png.decode(Buffer.from(await canvas.screenshot({ type: 'png' })));
    return expectPicture(shot, reference, what);
}

module.exports = { TOLERANCE, setFolders, check, failures, expectPicture, expectScreen };
