// Serves a folder of static files on 127.0.0.1, as any static web host would serve the page, compressed
// (brotli or gzip) for a browser that accepts it. Alone: node tools/web/serve.js FOLDER [PORT] prints the
// address and serves until stopped.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.png': 'image/png',
    '.jpg': 'image/jpeg',
    '.ico': 'image/x-icon',
};

// The encodings offered, best first, each with its compressor; what a file compresses to is kept while
// the file stays as it is (its size and time), so a file is compressed once.
const ENCODINGS = [
    ['br', (bytes) => zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 9,
        [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } })],
    ['gzip', (bytes) => zlib.gzipSync(bytes, { level: 9 })],
];
const compressed = new Map();

// The encoding to answer a request with (null: none), from its Accept-Encoding header; an encoding
// given q=0 is refused.
function chooseEncoding(header) {
    const accepted = new Map();
    for (const part of String(header || '').split(',')) {
        const [name, ...params] = part.trim().toLowerCase().split(';');
        const q = params.map((p) => /^\s*q=([\d.]+)\s*$/.exec(p)).find(Boolean);
        if (name) accepted.set(name, q ? Number(q[1]) : 1);
    }
    for (const [name] of ENCODINGS) {
        const q = accepted.has(name) ? accepted.get(name) : accepted.get('*');
        if (q > 0) return name;
    }
    return null;
}

function compressedBody(file, stat, body, encoding) {
    const key = `${encoding} ${file}`;
    const kept = compressed.get(key);
    if (kept && kept.size === stat.size && kept.mtimeMs === stat.mtimeMs) return kept.body;
    const made = ENCODINGS.find(([name]) => name === encoding)[1](body);
    compressed.set(key, { size: stat.size, mtimeMs: stat.mtimeMs, body: made });
    return made;
}

// Starts serving folder on 127.0.0.1 (port 0: any free one); resolves to the server and its address.
function serve(folder, port = 0) {
    const root = path.resolve(folder);
    const server = http.createServer((request, response) => {
        let name;
        try {
            name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
        } catch (e) {
            response.writeHead(400).end();
            return;
        }
        if (name.endsWith('/')) name += 'index.html';
        const file = path.join(root, path.normalize(name));
        // Nothing outside the folder, and nothing of the build's own under it.
        if (!file.startsWith(root + path.sep) || path.relative(root, file).split(path.sep)[0] === '_work') {
            response.writeHead(404).end();
            return;
        }
        fs.stat(file, (statError, stat) => fs.readFile(file, (error, body) => {
            if (statError || error) {
                response.writeHead(404).end();
                return;
            }
            const headers = {
                'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                'Cache-Control': 'no-cache',
                'Vary': 'Accept-Encoding',
            };
            const encoding = chooseEncoding(request.headers['accept-encoding']);
            if (encoding) {
                body = compressedBody(file, stat, body, encoding);
                headers['Content-Encoding'] = encoding;
            }
            headers['Content-Length'] = body.length;
            response.writeHead(200, headers);
            response.end(request.method === 'HEAD' ? undefined : body);
        }));
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => {
            resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
        });
    });
}

module.exports = { serve };

if (require.main === module) {
    const folder = process.argv[2];
    if (!folder || !fs.existsSync(path.join(folder, 'index.html'))) {
        console.error('usage: node tools/web/serve.js FOLDER [PORT]  (FOLDER holds index.html)');
        process.exit(2);
    }
    const port = process.argv[3] === undefined ? 8080 : Number(process.argv[3]);
    if (!Number.isInteger(port) || port < 0 || port > 65535) {
        console.error(`serve.js: not a port: ${process.argv[3]}`);
        process.exit(2);
    }
    serve(folder, port).then(({ url }) => {
        console.log(`Corvane is served at ${url}  (Ctrl+C stops)`);
    }, (error) => {
        console.error(`cannot serve: ${error.message}`);
        process.exit(1);
    });
}
