// What the browser test and the browser bench share: Debian's chromium, headless, driven by
// puppeteer-core on a fresh profile; the page served from build-web/; keys held for counted frames.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../tools/web/serve.js');

// The chromium to drive: CORVANE_CHROMIUM when set, else chromium (or chromium-browser) on the PATH.
function findChromium() {
    if (process.env.CORVANE_CHROMIUM) return process.env.CORVANE_CHROMIUM;
    for (const name of ['chromium', 'chromium-browser']) {
        try {
            return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
        } catch (e) {
            // Not this one.
        }
    }
    throw new Error('no chromium on the PATH; install Debian\'s chromium or set CORVANE_CHROMIUM');
}

// Starts the server and a headless chromium on a fresh profile; close() ends both and removes the profile.
// CORVANE_WEB_PORT picks the server's port (a machine shared with other servers gives each its range);
// unset, any free one.
async function start(site) {
    const { server, url } = await serve(site, Number(process.env.CORVANE_WEB_PORT || 0));
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-chromium-'));
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        `--user-data-dir=${profile}`, '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
        // Headless chromium lets any page play sound; a browser a person uses waits for a gesture.
        '--autoplay-policy=document-user-activation-required',
        // The page and the game speak the browser's language, and headless chromium's is English: the
        // checks name Portuguese, the game's own, unless they ask for another language.
        '--lang=pt-BR', '--accept-lang=pt-BR'];
    // chromium's sandbox cannot start as root.
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    let browser;
    try {
        browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args,
            userDataDir: profile, protocolTimeout: 120000 });
    } catch (error) {
        server.close();
        fs.rmSync(profile, { recursive: true, force: true });
        throw error;
    }
    return {
        browser, url,
        async close() {
            await browser.close();
            server.close();
            fs.rmSync(profile, { recursive: true, force: true });
        },
    };
}

// Before the page's scripts run, every frame the game presents is stamped (the page announces each with
// a 'corvane-frame' event), so that the caller can wait for frames and measure their spacing.
async function stampFrames(page) {
    await page.evaluateOnNewDocument(() => {
        window.corvaneFrameTimes = [];
        window.addEventListener('corvane-frame', () => window.corvaneFrameTimes.push(performance.now()));
    });
}

// Evaluates an expression in the page (awaiting a promise) without counting as a user gesture, as
// puppeteer's own evaluation does, so the page's audio stays locked until a real key.
const sessions = new WeakMap();
async function quietly(page, expression) {
    if (!sessions.has(page)) sessions.set(page, await page.createCDPSession());
    const { result, exceptionDetails } = await sessions.get(page).send('Runtime.evaluate',
        { expression, awaitPromise: true, returnByValue: true, userGesture: false });
    if (exceptionDetails) throw new Error(exceptionDetails.exception?.description || exceptionDetails.text);
    return result.value;
}

// Resolves once the game has presented count frames since this page load, or fails after timeoutMs.
function waitFrames(page, count, timeoutMs = 60000) {
    return quietly(page, `new Promise((resolve, reject) => {
        const times = window.corvaneFrameTimes;
        if (times.length >= ${count}) return resolve(times.length);
        const timer = setTimeout(() => reject(new Error('the game showed ' + times.length +
            ' frames in ${timeoutMs} ms, ${count} expected')), ${timeoutMs});
        window.addEventListener('corvane-frame', function frame() {
            if (times.length < ${count}) return;
            clearTimeout(timer);
            window.removeEventListener('corvane-frame', frame);
            resolve(times.length);
        });
    })`);
}

function frameCount(page) {
    return quietly(page, 'window.corvaneFrameTimes.length');
}

// Holds a key down for at least the given number of the game's frames (one pump sees at most one frame
// more), then lets it go.
async function holdKey(page, key, frames) {
    await page.keyboard.down(key);
    const from = await frameCount(page);
    await waitFrames(page, from + frames);
    await page.keyboard.up(key);
}

// Presses a key for a couple of frames, long enough for a pump to see it down, then waits a few frames
// for the screen it leads to.
async function tapKey(page, key) {
    await holdKey(page, key, 2);
    await waitFrames(page, (await frameCount(page)) + 4);
}

// Follows a page: its log lines (console messages) and its errors (page errors and console errors), kept
// from the first load on; frames are stamped as stampFrames does.
async function watchPage(page) {
    const seen = { log: [], errors: [] };
    page.on('pageerror', (error) => seen.errors.push(`page error: ${error.message}`));
    page.on('console', (message) => {
        if (message.type() === 'error') seen.errors.push(`console error: ${message.text()}`);
        seen.log.push(message.text());
    });
    await stampFrames(page);
    return seen;
}

module.exports = { start, stampFrames, quietly, waitFrames, frameCount, holdKey, tapKey, watchPage };
