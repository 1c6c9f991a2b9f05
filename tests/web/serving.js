// The page's server: `bash tools/web.sh --serve PORT` serves on the port it is given, and sends each file
// compressed to a client that accepts brotli or gzip, as it is to one that accepts neither.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const { spawn } = require('child_process');
const { check } = require('./checks.js');

const root = path.resolve(__dirname, '../..');

// Starts tools/web.sh --serve on port (0: any free one) and resolves to the child and the address it
// printed; rejects when it ends or says nothing within a minute.
function startServer(port) {
    const child = spawn('bash', [path.join(root, 'tools/web.sh'), '--serve', String(port)],
        { stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`tools/web.sh --serve said nothing: ${output}`)), 60000);
        const read = (chunk) => {
            output += chunk;
            const m = /served at (http:\/\/127\.0\.0\.1:(\d+)\/)/.exec(output);
            if (m) {
                clearTimeout(timer);
                resolve({ child, url: m[1], port: Number(m[2]) });
            }
        };
        child.stdout.on('data', read);
        child.stderr.on('data', read);
        child.on('exit', (code) => reject(new Error(`tools/web.sh --serve ended (${code}): ${output}`)));
    });
}

function get(url, acceptEncoding) {
    return new Promise((resolve, reject) => {
        const headers = acceptEncoding === null ? {} : { 'Accept-Encoding': acceptEncoding };
        http.get(url, { headers }, (response) => {
            const parts = [];
            response.on('data', (part) => parts.push(part));
            response.on('end', () => resolve({ headers: response.headers, body: Buffer.concat(parts) }));
        }).on('error', reject);
    });
}

const DECODE = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, identity: (b) => b };

async function checkServing(site) {
    const wanted = Number(process.env.CORVANE_WEB_PORT || 0) ? Number(process.env.CORVANE_WEB_PORT) + 1 : 0;
    const { child, url, port } = await startServer(wanted);
    try {
        check(wanted === 0 || port === wanted, `tools/web.sh --serve ${wanted} serves on that port: ${port}`);
        const cases = [['gzip, deflate, br', 'br'], ['gzip', 'gzip'], ['br;q=0, gzip', 'gzip'], [null, 'identity'],
            ['identity', 'identity']];
        for (const file of ['corvane.js', 'corvane.wasm', 'index.html']) {
            const bytes = fs.readFileSync(path.join(site, file));
            for (const [accept, expected] of cases) {
                const { headers, body } = await get(url + file, accept);
                const encoding = headers['content-encoding'] || 'identity';
                let same = false;
                try {
                    same = DECODE[encoding](body).equals(bytes);
                } catch (e) {
                    // Not what it says it is.
                }
                check(encoding === expected && same && Number(headers['content-length']) === body.length &&
                    (encoding === 'identity' || body.length < bytes.length),
                `${file} for Accept-Encoding ${JSON.stringify(accept)}: ${expected} expected, decoding to the file; ` +
                    `${encoding}, ${body.length} of ${bytes.length} bytes${same ? '' : ', not the file'}`);
            }
        }
    } finally {
        child.kill();
    }
}

module.exports = { checkServing };
