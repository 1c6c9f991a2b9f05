// Serves a folder of static files on 127.0.0.1, as any static web host would serve the page.
// Alone: node tools/web/serve.js FOLDER [PORT] prints the address and serves until stopped.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.png': 'image/png',
    '.jpg': 'image/jpeg',
    '.ico': 'image/x-icon',
};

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
        fs.readFile(file, (error, body) => {
            if (error) {
                response.writeHead(404).end();
                return;
            }
            response.writeHead(200, {
                'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                'Content-Length': body.length,
                'Cache-Control': 'no-cache',
            });
            response.end(request.method === 'HEAD' ? undefined : body);
        });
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
    serve(folder, Number(process.argv[3] || 8080)).then(({ url }) => {
        console.log(`Corvane is served at ${url}  (Ctrl+C stops)`);
    }, (error) => {
        console.error(`cannot serve: ${error.message}`);
        process.exit(1);
    });
}
