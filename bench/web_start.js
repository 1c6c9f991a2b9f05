// The browser build's start-up figures: fresh loads of the game's page, of the floor program's page
// (bench/web_floor: the game's runtime and data, the video mode and a cleared frame, nothing of the game)
// and of the bare WebGL page (bench/web_baseline.html), in turn, all served by one server from one folder,
// each in a new browser context (an empty cache, no storage), timed from the navigation's start to the
// first frame the page announces; and where the game's time goes, step by step. The bare page is also
// loaded with its first frame held until one of the game's own files is ready (compiled, parsed or
// downloaded): what that step alone costs any page that must wait for it.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { start, stampFrames, quietly, waitFrames } = require('../tests/web/browser.js');

const LOADS = 7; // measured loads of each page; one more of each before them warms the server and browser

// The bare page's holds (its ?before= values), with what each waits for.
const HOLDS = [
    ['wasm', 'the game\'s corvane.wasm compiled'],
    ['script', 'the game\'s corvane.js parsed, never run'],
    ['data', 'the game\'s corvane.data downloaded'],
    ['wasm,script,data', 'all three of them'],
];

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

// Stamps, before a page's scripts run, the end of each start-up step in ms from the navigation: the wasm
// compiled and instantiated, the runtime's waits over (the data unpacked, the saved file read), main()
// called, the video mode up, the pictures and sounds loaded (the game's log lines
// that close those steps). The runtime's object is caught as the page assigns it, to follow its waits.
const STAMPS = `(() => {
    const marks = window.corvaneStartMarks = {};
    const mark = (name) => { if (marks[name] === undefined) marks[name] = performance.now(); };
    for (const name of ['instantiateStreaming', 'instantiate']) {
        const original = WebAssembly[name];
        WebAssembly[name] = function (...args) {
            return original.apply(this, args).then((result) => { mark('wasm'); return result; });
        };
    }
    let module;
    Object.defineProperty(window, 'Module', { configurable: true, get: () => module, set: (m) => {
        if (m === module) return;
        module = m;
        const monitor = m.monitorRunDependencies, initialized = m.onRuntimeInitialized;
        m.monitorRunDependencies = function (left) {
            if (left === 0 && marks.main === undefined) marks.ready = performance.now();
            if (monitor) return monitor.apply(this, arguments);
        };
        m.onRuntimeInitialized = function () {
            mark('main');
            if (initialized) return initialized.apply(this, arguments);
        };
    } });
    const log = console.log;
    console.log = function (...args) {
        const line = String(args[0]);
        if (line.startsWith('Iniciou a Dazid2D 2')) mark('video');
        if (line.startsWith('Carregou a música')) mark('loaded');
        return log.apply(this, args);
    };
})()`;

// Each download's end (responseEnd) in ms from the navigation, by file name, and the page's own.
const DOWNLOADS = `(() => {
    const ends = { page: performance.getEntriesByType('navigation')[0].responseEnd };
    for (const e of performance.getEntriesByType('resource')) ends[e.name.split('/').pop()] = e.responseEnd;
    return ends;
})()`;

// One fresh load of address: its first frame, its downloads' ends and its marks.
async function freshLoad(browser, address) {
    const context = await browser.createBrowserContext();
    try {
        const page = await context.newPage();
        await stampFrames(page);
        await page.evaluateOnNewDocument(STAMPS);
        await page.goto(address);
        await waitFrames(page, 1);
        return { frame: await quietly(page, 'window.corvaneFrameTimes[0]'), downloads: await quietly(page, DOWNLOADS),
            marks: await quietly(page, `Object.assign({}, window.corvaneStartMarks,
                { picture: (performance.getEntriesByName('c2d2-first-picture')[0] || {}).startTime })`) };
    } finally {
        await context.close();
    }
}

// Loads the game's page (site), the floor page (floorSite) and the bare page (in benchDir) LOADS times
// each, in turn, from one server serving a folder of links to all three.
async function startupFigures(site, floorSite, benchDir) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-web-start-'));
    for (const entry of fs.readdirSync(site)) {
        if (entry !== '_work') fs.symlinkSync(path.resolve(site, entry), path.join(folder, entry));
    }
    for (const entry of fs.readdirSync(floorSite)) {
        fs.symlinkSync(path.resolve(floorSite, entry), path.join(folder, entry));
    }
    fs.symlinkSync(path.resolve(benchDir, 'web_baseline.html'), path.join(folder, 'web_baseline.html'));
    // The game's script inside a function that is never called: parsed as the page parses it, never run.
    fs.writeFileSync(path.join(folder, 'corvane_unrun.js'),
        `function corvaneUnrun() {\n${fs.readFileSync(path.join(site, 'corvane.js'), 'utf8')}\n}\n`);
    const session = await start(folder);
    const result = { game: [], floor: [], bare: [], held: Object.fromEntries(HOLDS.map(([hold]) => [hold, []])) };
    try {
        for (let load = -1; load < LOADS; load++) {
            const game = await freshLoad(session.browser, session.url);
            const floor = await freshLoad(session.browser, `${session.url}floor.html`);
            const bare = await freshLoad(session.browser, `${session.url}web_baseline.html`);
            const held = [];
            for (const [hold] of HOLDS) {
                held.push(await freshLoad(session.browser, `${session.url}web_baseline.html?before=${hold}`));
            }
            if (load >= 0) {
                result.game.push(game);
                result.floor.push(floor);
                result.bare.push(bare);
                HOLDS.forEach(([hold], i) => result.held[hold].push(held[i]));
            }
        }
    } finally {
        await session.close();
        fs.rmSync(folder, { recursive: true, force: true });
    }
    return result;
}

// The steps of the game's start, in the order they end: a label and where its figure lies in a load.
const STEPS = [
    ['the page (HTML) downloaded', (l) => l.downloads.page],
    ['corvane.js downloaded', (l) => l.downloads['corvane.js']],
    ['corvane.wasm downloaded', (l) => l.downloads['corvane.wasm']],
    ['corvane.wasm compiled and instantiated', (l) => l.marks.wasm],
    ['corvane.data downloaded', (l) => l.downloads['corvane.data']],
    ['the runtime\'s waits over (data unpacked, saved file read)', (l) => l.marks.ready],
    ['main() called', (l) => l.marks.main],
    ['the video mode up ("Iniciou a Dazid2D 2")', (l) => l.marks.video],
    ['the first picture decoded (received from its worker)', (l) => l.marks.picture],
    ['the pictures and sounds loaded ("Carregou a música")', (l) => l.marks.loaded],
    ['the first title frame', (l) => l.frame],
];

function ms(value) {
    return value === undefined || Number.isNaN(value) ? 'none' : `${value.toFixed(0)} ms`;
}

// Prints the start-up rows (row and note as web_bench.js prints them).
function startupRows(figures, row, note) {
    const first = (loads) => median(loads.map((l) => l.frame));
    const game = first(figures.game), floor = first(figures.floor), bare = first(figures.bare);
    const within = (value) => (value <= 1.5 * bare ? 'within 1.5x' : 'beyond 1.5x');
    row(`browser start-up: navigation to the first title frame, fresh context (median of ${LOADS})`, ms(game),
        `bare WebGL page ${ms(bare)}`, (game / bare).toFixed(2), within(game));
    row(`browser start-up: the floor program (the game's runtime, data and video mode, one cleared frame), navigation to its first frame (median of ${LOADS})`,
        ms(floor), `bare WebGL page ${ms(bare)}`, (floor / bare).toFixed(2), within(floor));
    row('browser start-up: the game\'s first title frame beside the floor program\'s first frame', ms(game),
        `floor program ${ms(floor)}`, (game / floor).toFixed(2));
    for (const [hold, what] of HOLDS) {
        const value = first(figures.held[hold]);
        row(`browser start-up: the bare WebGL page with its first frame held until ${what} (median of ${LOADS})`,
            ms(value), `bare WebGL page ${ms(bare)}`, (value / bare).toFixed(2), within(value));
    }
    const stepRows = (who, loads, steps) => {
        for (const [label, figure] of steps) {
            const values = loads.map(figure).filter((v) => v !== undefined);
            row(`browser start-up, ${who}: ${label} (median, from the navigation)`,
                values.length ? ms(median(values)) : 'none');
        }
    };
    stepRows('the game', figures.game, STEPS);
    stepRows('the floor program', figures.floor, [
        ['floor.js downloaded', (l) => l.downloads['floor.js']],
        ['floor.wasm compiled and instantiated', (l) => l.marks.wasm],
        ['floor.data downloaded', (l) => l.downloads['floor.data']],
        ['the runtime\'s waits over (data unpacked, saved file read)', (l) => l.marks.ready],
        ['main() called', (l) => l.marks.main],
    ]);
    row('browser start-up, the bare page: its HTML downloaded (median, from the navigation)',
        ms(median(figures.bare.map((l) => l.downloads.page))));
    const frames = (loads) => loads.map((l) => l.frame.toFixed(0)).join(' ');
    note(`browser start-up, first frames of the loads in order: the game ${frames(figures.game)} ms;` +
        ` the floor program ${frames(figures.floor)} ms; the bare page ${frames(figures.bare)} ms`);
}

module.exports = { startupFigures, startupRows, freshLoad, STEPS };
