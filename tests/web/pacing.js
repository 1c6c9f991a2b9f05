// Game time in the page follows the desktop's at any refresh rate: the page's display refresh is replaced
// by a simulated one (requestAnimationFrame and performance.now on a virtual clock that jumps from
// refresh to refresh), so that 10 s of game time take far less than 10 s and do not depend on the
// machine's speed. Each frame's work takes WORK_MS of virtual time.
'use strict';
const { quietly, waitFrames, watchPage } = require('./browser.js');
const { check } = require('./checks.js');

const SECONDS = 10;
const WORK_MS = 2;
const BUDGET_MS = 16; // the desktop's frame budget at 60 frames a second
const TOLERANCE = 0.02;

// The refresh times (ms from the start) of a display of hz refreshes a second, over span ms.
function steady(hz, span) {
    const times = [];
    for (let i = 1; i * 1000 / hz <= span; i++) times.push(i * 1000 / hz);
    return times;
}

// A 144 Hz display that drops refreshes in runs: a fixed seed, printed, chooses which.
function dropping(seed, span) {
    let state = seed >>> 0;
    const random = () => ((state = (Math.imul(state, 1664525) + 1013904223) >>> 0) / 2 ** 32);
    const times = [];
    let dropRun = 0;
    for (const time of steady(144, span)) {
        if (dropRun > 0) {
            dropRun--;
            continue;
        }
        if (random() < 0.15) dropRun = 1 + Math.floor(random() * 4); // this and up to 4 more refreshes lost
        else times.push(time);
    }
    return times;
}

// The desktop's frames on a display: each frame stamps at least BUDGET_MS after the last stamp (later when
// its work ran past that), its swap waits for the first refresh from the stamp on, and the next frame's
// work starts at that refresh. Returns the stamps.
function desktopStamps(refreshes) {
    const stamps = [];
    let last = -Infinity, now = 0, next = 0;
    for (;;) {
        const stamp = Math.max(last + BUDGET_MS, now);
        while (next < refreshes.length && refreshes[next] < stamp) next++;
        if (next === refreshes.length) return stamps;
        stamps.push(stamp);
        last = stamp;
        now = refreshes[next++] + WORK_MS;
    }
}

// Installed in the page: from then on the page's clock and refresh are virtual, and the clock runs on
// from where it was; each call runs the game on a simulated display whose refreshes come at the given
// times (ms from the call) and resolves to the frames the game showed meanwhile: when (ms from the call),
// the stamp the game reported (likewise) and the refresh it was shown at. corvaneRefreshesAwaited()
// counts the callbacks waiting for the next refresh. The page keeps the virtual
// clock for good (a clock that went back would confuse the game), so it serves a page of its own.
const FAKE_DISPLAY = `(() => {
    const channel = new MessageChannel();
    let queue = [], posted = false, now = performance.now(), display = null;
    performance.now = () => now + (display ? display.work : 0);
    window.requestAnimationFrame = (callback) => {
        queue.push(callback);
        if (!posted) {
            posted = true;
            channel.port2.postMessage(0);
        }
        return queue.length;
    };
    window.addEventListener('corvane-frame', (event) => {
        if (display) display.frames.push({ shown: now - display.start, stamp: event.detail - display.start,
            refresh: display.index - 1 });
    });
    channel.port1.onmessage = () => {
        posted = false;
        if (!display) return;
        if (display.index === display.times.length) {
            display.resolve(display.frames);
            return; // the callbacks wait for the next display
        }
        const callbacks = queue;
        queue = [];
        now = display.start + display.times[display.index++];
        callbacks.forEach((callback) => callback(now));
    };
    window.corvaneRefreshesAwaited = () => queue.length;
    window.corvaneFakeDisplay = (times, work) => new Promise((resolve) => {
        display = { times, work, start: now, index: 0, frames: [], resolve };
        posted = true;
        channel.port2.postMessage(0);
    });
})()`;

// Frames a second over SECONDS s from the first of the given times, and the shortest gap between them.
function rate(times) {
    const inside = times.filter((t) => t < times[0] + SECONDS * 1000);
    let shortest = Infinity;
    for (let i = 1; i < inside.length; i++) shortest = Math.min(shortest, inside[i] - inside[i - 1]);
    return { perSecond: inside.length / SECONDS, shortest };
}

// Runs on a page of its own, which keeps the virtual clock to the end; returns the page's errors.
async function checkPacing(session) {
    const context = await session.browser.createBrowserContext();
    try {
        const page = await context.newPage();
        const seen = await watchPage(page);
        await page.goto(session.url);
        await checkDisplays(page);
        return seen.errors;
    } finally {
        await context.close();
    }
}

async function checkDisplays(page) {
    await waitFrames(page, 10);
    await quietly(page, FAKE_DISPLAY);
    const span = (SECONDS + 1) * 1000;
    const seed = 31;
    const displays = [60, 75, 90, 120, 144, 165, 240].map((hz) => ({
        name: `${hz} Hz`, refreshes: steady(hz, span), expected: hz <= 1000 / BUDGET_MS ? hz : 1000 / BUDGET_MS,
    }));
    const drops = dropping(seed, span);
    displays.push({ name: `144 Hz dropping refreshes (seed ${seed})`, refreshes: drops,
        expected: rate(desktopStamps(drops)).perSecond });
    for (const display of displays) {
        const frames = await quietly(page, `corvaneFakeDisplay(${JSON.stringify(display.refreshes)}, ${WORK_MS})`);
        // The rate counts the frames shown; the shortest frame is read from the stamps the game reports.
        const got = { perSecond: rate(frames.map((f) => f.shown)).perSecond,
            shortest: rate(frames.map((f) => f.stamp)).shortest };
        const shownTwice = frames.some((f, i) => i > 0 && f.refresh === frames[i - 1].refresh);
        check(Math.abs(got.perSecond - display.expected) <= TOLERANCE * display.expected &&
            got.shortest >= BUDGET_MS - 1e-6 && !shownTwice,
        `${display.name}: ${display.expected.toFixed(2)} game frames a second over ${SECONDS} s expected ` +
            `(within ${TOLERANCE * 100} %), none shorter than ${BUDGET_MS} ms, one at most per refresh; ` +
            `${got.perSecond.toFixed(2)}, shortest ${got.shortest.toFixed(2)} ms` +
            `${shownTwice ? ', two frames shown at one refresh' : ''}`);
    }
}

module.exports = { checkPacing, FAKE_DISPLAY, steady };
