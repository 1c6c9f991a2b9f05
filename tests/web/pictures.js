// The pictures decoded in workers: every picture of the data package comes out of a worker with the very
// bytes that the browser's own decoding gives (an image element drawn into a 2D canvas and read back, as
// emscripten's loader did), and a browser without OffscreenCanvas, which gets emscripten's own loading,
// still shows the title.
'use strict';
const { quietly, waitFrames, watchPage } = require('./browser.js');
const { check, expectScreen } = require('./checks.js');

// For each picture in the page's files/: its size from the worker and from an image element, and how many
// bytes of the two decodings differ.
const COMPARE_DECODINGS = `(async () => {
    const results = [];
    for (const file of FS.readdir('/files').filter((n) => /\\.(png|jpe?g)$/i.test(n)).sort()) {
        const name = '/files/' + file, bytes = FS.readFile(name);
        const decoded = await C2D2_pictures.decode(name, bytes);
        delete C2D2_pictures.decodes[name];
        const image = new Image();
        image.src = URL.createObjectURL(new Blob([bytes]));
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.naturalWidth;
        canvas.height = image.naturalHeight;
        const ctx = canvas.getContext('2d');
        ctx.globalCompositeOperation = 'copy';
        ctx.drawImage(image, 0, 0);
        const own = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
        let differ = 0;
        if (decoded) for (let i = 0; i < own.length; i++) if (decoded.pixels[i] !== own[i]) differ++;
        results.push({ file, worker: decoded ? decoded.width + 'x' + decoded.height : 'none',
            element: canvas.width + 'x' + canvas.height, differ });
    }
    return results;
})()`;

const WITHOUT_OFFSCREEN_CANVAS = 'delete window.OffscreenCanvas';

async function checkPictureDecoding(session, gameSizeWindow) {
    const errors = [];
    for (const [what, script] of [['pictures decoded in workers', null],
        ['a browser without OffscreenCanvas (emscripten\'s own loading)', WITHOUT_OFFSCREEN_CANVAS]]) {
        const context = await session.browser.createBrowserContext();
        try {
            const page = await context.newPage();
            await page.setViewport(gameSizeWindow);
            const seen = await watchPage(page);
            if (script) await page.evaluateOnNewDocument(script);
            await page.goto(session.url);
            await waitFrames(page, 10);
            await expectScreen(page, 'title-1.png', `title, ${what}`);
            if (!script) {
                const results = await quietly(page, COMPARE_DECODINGS);
                check(results.length > 0, 'the data package\'s pictures expected in files/, none found');
                for (const r of results) {
                    check(r.worker === r.element && r.differ === 0,
                        `${r.file} from a worker: the image element's ${r.element} and bytes expected, ${r.worker} with ${r.differ} bytes differing`);
                }
            }
            errors.push(...seen.errors);
        } finally {
            await context.close();
        }
    }
    return errors;
}

module.exports = { checkPictureDecoding };
