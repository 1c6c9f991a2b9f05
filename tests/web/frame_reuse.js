// Frame reuse leaves every pixel as it was: the same play, with reuse on and off (the page's
// frame-reuse=0), on two pages whose refresh and clock are simulated from their first frame, so that both
// games see each key at the same frame; whole frames at the title and in level 1, the arrow in flight,
// must match to the byte.
'use strict';
const { quietly, watchPage } = require('./browser.js');
const { check, expectPicture } = require('./checks.js');
const { FAKE_DISPLAY, steady } = require('./pacing.js');
const png = require('./png.js');

const HZ = 60; // one game frame a refresh
const WORK_MS = 2;
const WINDOW = { width: 1200, height: 640 }; // the canvas at its own size

// The play: frames to run, keys to press or let go before them, and the frames to keep; the level's
// holds are those that pass level 1, so the arrow flies its whole way with the scenery steady around it.
const PLAY = [
    { frames: 90, shot: 'title' },
    { down: 'ArrowDown', frames: 3 }, { up: 'ArrowDown', frames: 20, shot: 'title, cursor moved' },
    { down: 'ArrowUp', frames: 3 }, { up: 'ArrowUp', frames: 20 },
    { down: 'Enter', frames: 3 }, { up: 'Enter', frames: 20, shot: 'level selection' },
    { down: '1', frames: 3 }, { up: '1', frames: 10 },
    { down: 'ArrowUp', frames: 54 }, { up: 'ArrowUp', frames: 1 },
    { down: 'ArrowLeft', frames: 150, shot: 'level 1, aiming' }, { frames: 152 }, { up: 'ArrowLeft', frames: 1 },
    { down: 'Space', frames: 2 }, { up: 'Space', frames: 2, shot: 'level 1, arrow leaving the bow' },
    { frames: 4, shot: 'level 1, arrow in flight' }, { frames: 4, shot: 'level 1, arrow further on' },
];

// Plays PLAY on a fresh page of the given address; returns the kept frames by name and the page's errors.
async function play(session, query) {
    const context = await session.browser.createBrowserContext();
    try {
        const page = await context.newPage();
        await page.setViewport(WINDOW);
        const seen = await watchPage(page);
        await page.evaluateOnNewDocument(FAKE_DISPLAY);
        await page.goto(`${session.url}${query}`);
        // The game has drawn its first frame once it waits for a refresh (polled by a timer: the page's
        // refresh is the simulated one).
        await page.waitForFunction('window.corvaneRefreshesAwaited() > 0 && Module.calledRun', { polling: 50, timeout: 60000 });
        const shots = new Map();
        for (const step of PLAY) {
            if (step.down) await page.keyboard.down(step.down);
            if (step.up) await page.keyboard.up(step.up);
            const frames = await quietly(page,
                `corvaneFakeDisplay(${JSON.stringify(steady(HZ, (step.frames * 1000) / HZ))}, ${WORK_MS})`);
            if (frames.length !== step.frames) throw new Error(`${step.frames} frames expected, ${frames.length} shown`);
            if (step.shot) {
                const canvas = await page.$('#canvas');
                shots.set(step.shot, png.decode(Buffer.from(await canvas.screenshot({ type: 'png' }))));
            }
        }
        return { shots, log: seen.log, errors: seen.errors };
    } finally {
        await context.close();
    }
}

async function checkFrameReuse(session) {
    const on = await play(session, '');
    const off = await play(session, '?frame-reuse=0');
    const refused = 'Reaproveitamento de quadros: não conseguiu guardar a imagem da tela, desligado';
    check(!on.log.includes(refused), `frame reuse keeps its picture in the page: no "${refused}" line expected` +
        `${on.log.includes(refused) ? ', it came' : ''}`);
    for (const [name, shot] of on.shots) {
        expectPicture(shot, { name: `the frame with reuse off`, image: off.shots.get(name) },
            `frame reuse on and off, ${name}`, { stem: `reuse-${name.replace(/\W+/g, '-')}`, allowed: 0, tolerance: 0 });
    }
    return [...on.errors, ...off.errors];
}

module.exports = { checkFrameReuse };
