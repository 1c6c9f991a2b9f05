// Clear failures and the page's own parts: a missing or damaged corvane.wasm or corvane.data, no WebGL,
// no storage or refused storage each give a line that says what is wrong, never a page stuck loading;
// without storage the game plays and says its counts will not be kept. Without JavaScript a noscript
// line; a favicon; an accessible name for the canvas; Tab moves the focus on.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve } = require('../../tools/web/serve.js');
const { waitFrames, watchPage } = require('./browser.js');
const { check } = require('./checks.js');

// Copies of the site with one file taken away or cut to half its length.
function brokenSite(site, work, file, how) {
    const copy = path.join(work, `${file}-${how}`);
    fs.mkdirSync(copy);
    for (const name of fs.readdirSync(site)) {
        if (name === '_work' || (name === file && how === 'missing')) continue;
        const bytes = fs.readFileSync(path.join(site, name));
        fs.writeFileSync(path.join(copy, name), name === file ? bytes.subarray(0, bytes.length >> 1) : bytes);
    }
    return copy;
}

// Scripts run before the page's own, each taking a feature of the browser away.
const NO_WEBGL = `(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
        return /webgl/i.test(type) ? null : getContext.call(this, type, ...rest);
    };
})()`;
const NO_STORAGE = `Object.defineProperty(window, 'indexedDB', { get: () => undefined, configurable: true })`;
const REFUSED_STORAGE = `IDBFactory.prototype.open = function () {
    throw new DOMException('The user denied permission to access the database.', 'SecurityError');
}`;

const statusText = (page) => page.$eval('#status', (e) => e.textContent.trim());

// Loads url in a fresh context after script and waits until the status line no longer says that the game
// loads, or 20 s; returns what the line said.
async function statusAfterLoad(session, url, script) {
    const context = await session.browser.createBrowserContext();
    try {
        const page = await context.newPage();
        await watchPage(page);
        if (script) await page.evaluateOnNewDocument(script);
        await page.goto(url);
        await page.waitForFunction(() => !/Carregando|Preparando/.test(document.getElementById('status').textContent),
            { timeout: 20000 }).catch(() => {});
        return await statusText(page);
    } finally {
        await context.close();
    }
}

async function checkStartFailures(session, site, work) {
    const cases = [
        ['corvane.wasm', 'missing', /corvane\.wasm não está no servidor/],
        ['corvane.wasm', 'damaged', /corvane\.wasm chegou danificado/],
        ['corvane.data', 'missing', /corvane\.data não está no servidor/],
        ['corvane.data', 'damaged', /corvane\.data chegou danificado/],
    ];
    for (const [file, how, expected] of cases) {
        const { server, url } = await serve(brokenSite(site, work, file, how), 0);
        try {
            const line = await statusAfterLoad(session, url);
            check(expected.test(line), `${file} ${how}: a line matching ${expected} expected, "${line}"`);
        } finally {
            server.close();
        }
    }
    const line = await statusAfterLoad(session, session.url, NO_WEBGL);
    check(/não oferece WebGL/.test(line), `no WebGL: a line saying the browser lacks WebGL expected, "${line}"`);
}

// Without storage, or with storage refused, the game still plays and the page says the counts will not be
// kept.
async function checkWithoutStorage(session, what, script) {
    const context = await session.browser.createBrowserContext();
    try {
        const page = await context.newPage();
        await page.setViewport({ width: 1200, height: 640 });
        const seen = await watchPage(page);
        await page.evaluateOnNewDocument(script);
        await page.goto(session.url);
        const played = await waitFrames(page, 30, 20000).then(() => true, () => false);
        const notice = await page.$eval('#notice', (e) => (e.offsetParent ? e.textContent : ''));
        check(played && /não serão mantidas/.test(notice),
            `${what}: the game playing and a line that its counts will not be kept expected; ` +
            `${played ? 'it plays' : 'no frames'}, "${notice}"`);
        return seen.errors;
    } finally {
        await context.close();
    }
}

async function checkPageParts(session) {
    const context = await session.browser.createBrowserContext();
    try {
        const page = await context.newPage();
        await page.setViewport({ width: 1200, height: 640 });
        const seen = await watchPage(page);
        await page.goto(session.url);
        await waitFrames(page, 10);
        const icon = await page.evaluate(async () => {
            const link = document.querySelector('link[rel~="icon"]');
            if (!link) return 'no icon link';
            const response = await fetch(link.href);
            const image = new Image();
            image.src = link.href;
            await image.decode().catch(() => {});
            return `${response.status} ${response.headers.get('content-type')} ${image.naturalWidth}x${image.naturalHeight}`;
        });
        check(/^200 image\/png [1-9]\d*x[1-9]\d*$/.test(icon), `a favicon (a PNG the page links) expected: ${icon}`);
        const tree = await page.accessibility.snapshot({ root: await page.$('#canvas') });
        check(tree && /Corvane/.test(tree.name || ''), `the canvas's accessible name expected to name the game: ` +
            `${JSON.stringify(tree && tree.name)}`);
        await page.keyboard.press('Tab');
        const focused = await page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
        check(focused === 'fullscreen', `Tab moves the focus on (to the full-screen button): ${focused}`);
        await page.setJavaScriptEnabled(false);
        await page.reload();
        const noscript = await page.evaluate(() => document.body.innerText);
        check(/ative o JavaScript/.test(noscript), `without JavaScript, a line asking for it expected: "${noscript.trim()}"`);
        return seen.errors;
    } finally {
        await context.close();
    }
}

async function checkFailures(session, site) {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-broken-'));
    try {
        await checkStartFailures(session, site, work);
        return [
            ...await checkWithoutStorage(session, 'no IndexedDB', NO_STORAGE),
            ...await checkWithoutStorage(session, 'IndexedDB refused', REFUSED_STORAGE),
            ...await checkPageParts(session),
        ];
    } finally {
        fs.rmSync(work, { recursive: true, force: true });
    }
}

module.exports = { checkFailures };
