// The browser build's figures, measured side by side in one run: time from navigation to the first title
// frame, bytes transferred, the mean and 99th percentile of the interval between frames at the title and
// in level 1, and the CPU time per frame of the whole browser next to the desktop build's game process.
// Usage: node bench/web_bench.js SITE DESKTOP_GAME FRAME_MARKER (run by bench/web_bench.sh, which builds
// them). The bare WebGL page bench/web_baseline.html is measured in the same browser. Prints ROW and NOTE
// lines as the other benchmarks do.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { start, stampFrames, quietly, waitFrames, frameCount, tapKey } = require('../tests/web/browser.js');
const { serve } = require('../tools/web/serve.js');

const [site, desktopGame, frameMarker] = process.argv.slice(2);
const root = path.resolve(__dirname, '..');
const LOADS = 5;
const WINDOW = 600; // frames measured at each screen
const SETTLE = 60; // frames left to pass before measuring

function row(figure, value, against = '-', ratio = '-', result = 'info') {
    console.log(['ROW', figure, value, against, ratio, result].join('\t'));
}
function note(text) {
    console.log(`NOTE\t${text}`);
}
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const percentile = (v, p) => [...v].sort((a, b) => a - b)[Math.min(v.length - 1, Math.ceil(p * v.length) - 1)];
const mean = (v) => v.reduce((a, b) => a + b, 0) / v.length;

// CPU time in ms of a process and all its descendants, from /proc (user and system ticks), in all and
// by chromium's process type (its --type= argument; the browser process has none).
function treeCpuMs(rootPid) {
    const ticks = 100; // USER_HZ on Linux
    const stats = new Map();
    for (const entry of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        try {
            const text = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
            const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
            const command = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8');
            const type = (/--type=([\w-]+)/.exec(command) || [null, 'browser'])[1];
            stats.set(Number(entry), { ppid: Number(fields[1]), cpu: Number(fields[11]) + Number(fields[12]), type });
        } catch (e) {
            // The process ended meanwhile.
        }
    }
    const byType = {};
    let total = 0;
    const pending = [rootPid];
    while (pending.length) {
        const pid = pending.pop();
        const s = stats.get(pid);
        if (s) {
            total += s.cpu;
            byType[s.type] = (byType[s.type] || 0) + (s.cpu * 1000) / ticks;
        }
        for (const [child, c] of stats) if (c.ppid === pid) pending.push(child);
    }
    return { total: (total * 1000) / ticks, byType };
}

// Frame intervals and the browser's CPU per frame over the next WINDOW frames.
async function measureFrames(page, browserPid) {
    const cpu0 = treeCpuMs(browserPid);
    const first = await frameCount(page);
    await waitFrames(page, first + WINDOW, 120000);
    const cpu1 = treeCpuMs(browserPid);
    const times = await quietly(page, 'window.corvaneFrameTimes');
    const last = times.length;
    const intervals = [];
    for (let i = first; i < last; i++) intervals.push(times[i] - times[i - 1]);
    const split = Object.keys(cpu1.byType).map((type) =>
        `${type} ${((cpu1.byType[type] - (cpu0.byType[type] || 0)) / (last - first)).toFixed(2)}`).join(', ');
    return { intervals, cpuPerFrame: (cpu1.total - cpu0.total) / (last - first), split };
}

// Stamps, before the page's scripts run, the time of the game's first log line (its main has begun).
const LOG_TIME = `(() => {
    const log = console.log;
    console.log = function (...args) {
        if (window.corvaneFirstLog === undefined) window.corvaneFirstLog = performance.now();
        return log.apply(this, args);
    };
})()`;
// Where a load's time went, in ms from the navigation: each file's download done, the game's first log
// line and its first frame.
const STEPS = `(() => {
    const done = (name) => {
        const entry = performance.getEntriesByType('resource').find((e) => e.name.endsWith('/' + name));
        return entry ? entry.responseEnd : NaN;
    };
    return { html: performance.getEntriesByType('navigation')[0].responseEnd, js: done('corvane.js'),
        wasm: done('corvane.wasm'), data: done('corvane.data'), main: window.corvaneFirstLog,
        frame: window.corvaneFrameTimes[0] };
})()`;

async function browserFigures() {
    const session = await start(site);
    const browserPid = session.browser.process().pid;
    const result = { firstFrame: [], baselineFirstFrame: [], steps: [], bytes: 0 };
    try {
        for (let load = 0; load < LOADS; load++) {
            const page = await session.browser.newPage();
            await stampFrames(page);
            await page.evaluateOnNewDocument(LOG_TIME);
            await page.goto(session.url);
            await waitFrames(page, 1);
            result.firstFrame.push(await quietly(page, 'window.corvaneFrameTimes[0]'));
            result.steps.push(await quietly(page, STEPS));
            if (load === 0) {
                result.bytes = await quietly(page, `performance.getEntriesByType('navigation')
                    .concat(performance.getEntriesByType('resource')).reduce((n, e) => n + e.transferSize, 0)`);
                result.files = await quietly(page, `performance.getEntriesByType('resource')
                    .map((e) => e.name.split('/').pop() + ' ' + e.transferSize).join(', ')`);
                await waitFrames(page, SETTLE);
                result.title = await measureFrames(page, browserPid);
                await tapKey(page, 'Enter');
                await tapKey(page, '1');
                await waitFrames(page, (await frameCount(page)) + SETTLE);
                result.level = await measureFrames(page, browserPid);
            }
            await page.close();
        }
        // The baseline page, in the same browser: one full-screen textured quad at every refresh.
        const port = Number(process.env.CORVANE_WEB_PORT || 0);
        const baseline = await serve(__dirname, port ? port + 2 : 0);
        try {
            for (let load = 0; load < LOADS; load++) {
                const page = await session.browser.newPage();
                await stampFrames(page);
                await page.goto(`${baseline.url}web_baseline.html`);
                await waitFrames(page, 1);
                result.baselineFirstFrame.push(await quietly(page, 'window.corvaneFrameTimes[0]'));
                await page.close();
            }
            const page = await session.browser.newPage();
            await stampFrames(page);
            await page.goto(`${baseline.url}web_baseline.html`);
            await waitFrames(page, SETTLE);
            result.baseline = await measureFrames(page, browserPid);
            await page.close();
        } finally {
            baseline.server.close();
        }
    } finally {
        await session.close();
    }
    return result;
}

// CPU ms of the desktop game from its start until its Nth presented frame, in a folder of links to the
// assets without a score file, under a private X server; with level, Return and 1 are pressed first.
function desktopCpuUntil(frames, level) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-web-bench-'));
    fs.mkdirSync(path.join(dir, 'files'));
    for (const asset of fs.readdirSync(path.join(root, 'files'))) {
        if (asset !== 'highscore.bsc') fs.symlinkSync(path.join(root, 'files', asset), path.join(dir, 'files', asset));
    }
    const keys = level ? `
        window=$(timeout 20 xdotool search --sync --name '^Corvane$' | head -n 1)
        eval "$(xdotool getwindowgeometry --shell "$window")"
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)); xdotool windowfocus "$window" 2> /dev/null || true
        sleep 1; xdotool keydown Return; sleep 0.1; xdotool keyup Return
        sleep 0.5; xdotool keydown 1; sleep 0.1; xdotool keyup 1` : '';
    const script = `cd "${dir}"
        LD_PRELOAD="${frameMarker}" CORVANE_MARK_FRAME=${frames} CORVANE_MARK_EXIT=1 SDL_AUDIODRIVER=dummy \\
            "${desktopGame}" > /dev/null 2>&1 &
        game=$!
        ${keys}
        wait $game
        times`;
    try {
        const out = execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1024x768x24 -noreset', 'bash', '-c', script],
            { encoding: 'utf8', timeout: 120000 });
        // The second line of times: the children's user and system time, as 0m1.234s 0m0.567s.
        const children = out.trim().split('\n').pop().split(' ').map((t) => {
            const m = /(\d+)m([\d.]+)s/.exec(t);
            return Number(m[1]) * 60000 + Number(m[2]) * 1000;
        });
        return children[0] + children[1];
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

// The desktop game's mean CPU per frame over WINDOW frames after start frames: the difference of two runs.
function desktopCpuPerFrame(startFrame, level) {
    return (desktopCpuUntil(startFrame + WINDOW, level) - desktopCpuUntil(startFrame, level)) / WINDOW;
}

async function main() {
    const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
    const web = await browserFigures();
    const desktopTitle = desktopCpuPerFrame(SETTLE, false);
    // Level 1 begins within about two seconds of the window; frame 300 is well inside it.
    const desktopLevel = desktopCpuPerFrame(300, true);

    row(`browser: navigation to the first title frame (median of ${LOADS} loads)`,
        `${median(web.firstFrame).toFixed(0)} ms`, `first load ${web.firstFrame[0].toFixed(0)} ms`);
    row(`browser: navigation to the first frame of the bare WebGL page (median of ${LOADS} loads)`,
        `${median(web.baselineFirstFrame).toFixed(0)} ms`);
    row('browser: first title frame vs the bare WebGL page\'s first frame (medians)', `${median(web.firstFrame).toFixed(0)} ms`,
        `${median(web.baselineFirstFrame).toFixed(0)} ms`, (median(web.firstFrame) / median(web.baselineFirstFrame)).toFixed(2),
        median(web.firstFrame) <= 1.5 * median(web.baselineFirstFrame) ? 'within 1.5x' : 'beyond 1.5x');
    const step = (key) => median(web.steps.map((s) => s[key])).toFixed(0);
    note(`browser: where a load's time goes (medians, ms from navigation): page ${step('html')}, corvane.js ` +
        `${step('js')}, corvane.wasm ${step('wasm')}, corvane.data ${step('data')}, the game's first log line ` +
        `${step('main')}, first frame ${step('frame')}`);
    row('browser: bytes transferred, first load', `${web.bytes} bytes`);
    note(`browser: the files of the first load and their bytes: ${web.files}`);
    for (const [name, m] of [['at the title', web.title], ['in level 1 (aiming)', web.level]]) {
        row(`browser: frame interval ${name}, mean (${m.intervals.length} intervals)`,
            `${mean(m.intervals).toFixed(2)} ms`, '16 ms budget', (mean(m.intervals) / 16).toFixed(3));
        row(`browser: frame interval ${name}, 99th percentile`, `${percentile(m.intervals, 0.99).toFixed(2)} ms`,
            '16 ms budget', (percentile(m.intervals, 0.99) / 16).toFixed(3));
    }
    row('browser: CPU per frame of a bare WebGL page (one full-screen textured quad a refresh)',
        `${web.baseline.cpuPerFrame.toFixed(2)} ms`, `mean interval ${mean(web.baseline.intervals).toFixed(2)} ms`);
    row('browser: CPU per frame at the title vs the bare WebGL page', `${web.title.cpuPerFrame.toFixed(2)} ms`,
        `${web.baseline.cpuPerFrame.toFixed(2)} ms`, (web.title.cpuPerFrame / web.baseline.cpuPerFrame).toFixed(2));
    row('browser: CPU per frame in level 1 vs the bare WebGL page', `${web.level.cpuPerFrame.toFixed(2)} ms`,
        `${web.baseline.cpuPerFrame.toFixed(2)} ms`, (web.level.cpuPerFrame / web.baseline.cpuPerFrame).toFixed(2));
    row('CPU per frame at the title: browser (every process) vs desktop game', `${web.title.cpuPerFrame.toFixed(2)} ms`,
        `desktop ${desktopTitle.toFixed(2)} ms`, (web.title.cpuPerFrame / desktopTitle).toFixed(2));
    row('CPU per frame in level 1: browser (every process) vs desktop game', `${web.level.cpuPerFrame.toFixed(2)} ms`,
        `desktop ${desktopLevel.toFixed(2)} ms`, (web.level.cpuPerFrame / desktopLevel).toFixed(2));
    note(`browser CPU ms per frame by process, at the title: ${web.title.split}; in level 1: ${web.level.split}; bare page: ${web.baseline.split}`);
    note(`load average ${load} before, ${fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')} after, over ${os.cpus().length} CPUs`);
    note('browser: headless chromium, WebGL on SwiftShader, the page served from 127.0.0.1; desktop: the Release game on Mesa under Xvfb, with frame reuse (the browser has none: WebGL 1 cannot copy framebuffers)');
}

main().catch((error) => {
    console.error(`the browser bench could not run: ${error.stack || error}`);
    process.exit(1);
});
