// Any window: the game is scaled to the largest 800:640 box of the viewport, centred, never cut and never
// scrolled, and its picture is the desktop's frame scaled; enlarged it stays sharp (each game pixel a
// block of device pixels), at device pixel ratios 1, 1.25 and 2. The full-screen button fills the screen.
'use strict';
const fs = require('fs');
const path = require('path');
const png = require('./png.js');
const { waitFrames, frameCount, watchPage } = require('./browser.js');
const { check, expectPicture } = require('./checks.js');

const GAME = { width: 800, height: 640 };
const WINDOWS = [
    [320, 480, 1], [640, 480, 1], [800, 600, 1], [1366, 657, 1], [1920, 1080, 1], [3840, 2160, 1],
    [800, 640, 1], [1366, 657, 1.25], [800, 640, 1.25], [1280, 800, 2], [800, 640, 2],
];
// The scaled pictures are compared reduced to this size, where the browser's filtering and the edges of
// the scaled pixels no longer show; a missing sprite or a shifted picture still does.
// Edges of scaled pixels fall a little differently from the reduced reference's, by up to about 36 in a
// channel; a missing glyph or cursor differs by far more.
const REDUCED = { width: 160, height: 128 };
const REDUCED_TOLERANCE = 48;
const REDUCED_ALLOWED = 40;

async function checkWindow(page, screens, [width, height, ratio]) {
    const what = `${width}x${height} at device pixel ratio ${ratio}`;
    await page.setViewport({ width, height, deviceScaleFactor: ratio });
    await waitFrames(page, (await frameCount(page)) + 3);
    const box = await page.evaluate(() => {
        const r = document.getElementById('stage').getBoundingClientRect();
        const e = document.documentElement;
        return { left: r.left, top: r.top, width: r.width, height: r.height, scrollWidth: e.scrollWidth,
            scrollHeight: e.scrollHeight, scrollX: window.scrollX, scrollY: window.scrollY };
    });
    const px = 1 / ratio + 1e-6; // one device pixel in CSS pixels
    const scale = Math.min(width / GAME.width, height / GAME.height);
    const inside = box.left >= 0 && box.top >= 0 && box.left + box.width <= width + 1e-6 &&
        box.top + box.height <= height + 1e-6;
    const largest = Math.abs(box.width - GAME.width * scale) <= px && Math.abs(box.height - GAME.height * scale) <= px;
    const centred = Math.abs(box.left * 2 + box.width - width) <= 2 * px && Math.abs(box.top * 2 + box.height - height) <= 2 * px;
    const unscrolled = box.scrollWidth <= width && box.scrollHeight <= height && box.scrollX === 0 && box.scrollY === 0;
    check(inside && largest && centred && unscrolled,
        `${what}: the game ${(GAME.width * scale).toFixed(1)}x${(GAME.height * scale).toFixed(1)} centred inside ` +
        `the viewport, nothing to scroll, expected; ${box.width.toFixed(2)}x${box.height.toFixed(2)} at ` +
        `${box.left.toFixed(2)},${box.top.toFixed(2)}, page ${box.scrollWidth}x${box.scrollHeight}`);

    const shot = png.decode(Buffer.from(await page.screenshot({ type: 'png',
        clip: { x: box.left, y: box.top, width: box.width, height: box.height } })));
    const reference = png.decode(fs.readFileSync(path.join(screens, 'title-1.png')));
    const stem = `title-${width}x${height}-${ratio}`;
    const factor = shot.width / GAME.width;
    if (Number.isInteger(factor) && shot.height === GAME.height * factor) {
        // A whole enlargement must be exact: each game pixel a sharp block.
        expectPicture(shot, { image: factor === 1 ? reference : png.enlarge(reference, factor),
            name: `title-1.png enlarged ${factor} times` }, `${what}: the title, sharp`, { stem });
    } else {
        expectPicture(png.shrink(shot, REDUCED.width, REDUCED.height),
            { image: png.shrink(reference, REDUCED.width, REDUCED.height), name: 'title-1.png scaled' },
            `${what}: the title scaled (compared at ${REDUCED.width}x${REDUCED.height})`,
            { stem, allowed: REDUCED_ALLOWED, tolerance: REDUCED_TOLERANCE });
    }
}

async function checkAnyWindow(session, screens) {
    const context = await session.browser.createBrowserContext();
    try {
        const page = await context.newPage();
        const seen = await watchPage(page);
        await page.goto(session.url);
        await waitFrames(page, 10);
        for (const window of WINDOWS) await checkWindow(page, screens, window);
        await page.setViewport({ width: 1366, height: 657, deviceScaleFactor: 1 });
        await page.click('#fullscreen');
        const full = await page.waitForFunction(() => document.fullscreenElement === document.documentElement,
            { timeout: 5000 }).then(() => true, () => false);
        check(full, `the full-screen button puts the page in full screen: ${full ? 'it did' : 'it did not'}`);
        return seen.errors;
    } finally {
        await context.close();
    }
}

module.exports = { checkAnyWindow };
