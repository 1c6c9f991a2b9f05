// PNG reading and writing for the browser test (8-bit grey, RGB and RGBA, not interlaced), and the
// comparison of two frames within a tolerance.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const CHANNELS = { 0: 1, 2: 3, 4: 2, 6: 4 };

// The Paeth predictor of the PNG filters.
function paeth(a, b, c) {
    const p = a + b - c;
    const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Decodes a PNG into { width, height, rgba } with 4 bytes a pixel; throws on what it cannot read.
function decode(bytes) {
    if (!bytes.subarray(0, 8).equals(SIGNATURE)) throw new Error('not a PNG file');
    let width = 0, height = 0, colorType = -1;
    const data = [];
    for (let at = 8; at < bytes.length;) {
        const length = bytes.readUInt32BE(at);
        const type = bytes.toString('latin1', at + 4, at + 8);
        const body = bytes.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            colorType = body[9];
            if (body[8] !== 8 || !(colorType in CHANNELS) || body[12] !== 0) {
                throw new Error(`unsupported PNG (depth ${body[8]}, color type ${colorType}, interlace ${body[12]})`);
            }
        } else if (type === 'IDAT') {
            data.push(body);
        } else if (type === 'IEND') {
            break;
        }
        at += 12 + length;
    }
    const channels = CHANNELS[colorType];
    const raw = zlib.inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; y++) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        const out = rows.subarray(y * stride, (y + 1) * stride);
        const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
        for (let i = 0; i < stride; i++) {
            const a = i >= channels ? out[i - channels] : 0;
            const b = up[i];
            const c = i >= channels ? up[i - channels] : 0;
            const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
            if (predictor === undefined) throw new Error(`bad PNG filter ${filter}`);
            out[i] = (line[i] + predictor) & 0xff;
        }
    }
    const rgba = Buffer.alloc(width * height * 4);
    for (let p = 0; p < width * height; p++) {
        const s = rows.subarray(p * channels, (p + 1) * channels);
        const grey = channels <= 2;
        rgba[p * 4] = s[0];
        rgba[p * 4 + 1] = grey ? s[0] : s[1];
        rgba[p * 4 + 2] = grey ? s[0] : s[2];
        rgba[p * 4 + 3] = channels === 2 ? s[1] : channels === 4 ? s[3] : 255;
    }
    return { width, height, rgba };
}

// The CRC-32 of PNG chunks (zlib's own is missing from older node).
const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});
function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, body) {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, crc]);
}

// Writes { width, height, rgba } as an RGBA PNG file.
function write(path, image) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(image.width, 0);
    header.writeUInt32BE(image.height, 4);
    header[8] = 8;
    header[9] = 6;
    const stride = image.width * 4;
    const raw = Buffer.alloc((stride + 1) * image.height);
    for (let y = 0; y < image.height; y++) image.rgba.copy(raw, y * (stride + 1) + 1, y * stride, (y + 1) * stride);
    fs.writeFileSync(path, Buffer.concat([SIGNATURE, chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw)),
        chunk('IEND', Buffer.alloc(0))]));
}

// Compares the colors of two frames of one size: the pixels whose largest channel difference exceeds
// the tolerance, their bounding box, and the largest difference with where it is.
function compare(actual, expected, tolerance) {
    if (actual.width !== expected.width || actual.height !== expected.height) {
        return { sizeDiffers: true, differing: actual.width * actual.height };
    }
    let differing = 0, worst = 0, worstAt = [0, 0];
    let left = Infinity, top = Infinity, right = -1, bottom = -1;
    const diff = Buffer.alloc(actual.rgba.length);
    for (let y = 0; y < actual.height; y++) {
        for (let x = 0; x < actual.width; x++) {
            const i = (y * actual.width + x) * 4;
            let d = 0;
            for (let c = 0; c < 3; c++) d = Math.max(d, Math.abs(actual.rgba[i + c] - expected.rgba[i + c]));
            if (d > worst) {
                worst = d;
                worstAt = [x, y];
            }
            diff[i + 3] = 255;
            if (d > tolerance) {
                differing++;
                left = Math.min(left, x);
                top = Math.min(top, y);
                right = Math.max(right, x);
                bottom = Math.max(bottom, y);
                diff[i] = 255;
            } else {
                diff[i] = diff[i + 1] = diff[i + 2] = d * 8;
            }
        }
    }
    const box = differing ? { left, top, right: right + 1, bottom: bottom + 1 } : null;
    return { differing, worst, worstAt, box, diff: { width: actual.width, height: actual.height, rgba: diff } };
}

// The picture reduced to width x height by averaging: each target pixel takes the mean of the source
// area it covers, weighted by how much of each source pixel lies inside, so that pictures of any size
// and any filtering become comparable.
function shrink(image, width, height) {
    const rgba = Buffer.alloc(width * height * 4);
    const sx = image.width / width, sy = image.height / height;
    for (let y = 0; y < height; y++) {
        const y0 = y * sy, y1 = y0 + sy;
        for (let x = 0; x < width; x++) {
            const x0 = x * sx, x1 = x0 + sx;
            const sum = [0, 0, 0, 0];
            let weight = 0;
            for (let py = Math.floor(y0); py < Math.ceil(y1); py++) {
                const wy = Math.min(py + 1, y1) - Math.max(py, y0);
                for (let px = Math.floor(x0); px < Math.ceil(x1); px++) {
                    const w = wy * (Math.min(px + 1, x1) - Math.max(px, x0));
                    const i = (py * image.width + px) * 4;
                    for (let c = 0; c < 4; c++) sum[c] += w * image.rgba[i + c];
                    weight += w;
                }
            }
            for (let c = 0; c < 4; c++) rgba[(y * width + x) * 4 + c] = Math.round(sum[c] / weight);
        }
    }
    return { width, height, rgba };
}

// The picture enlarged factor times, each pixel a factor x factor block.
function enlarge(image, factor) {
    const width = image.width * factor, height = image.height * factor;
    const rgba = Buffer.alloc(width * height * 4);
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
            image.rgba.copy(rgba, (y * width + x) * 4, (Math.floor(y / factor) * image.width + Math.floor(x / factor)) * 4,
                (Math.floor(y / factor) * image.width + Math.floor(x / factor)) * 4 + 4);
        }
    }
    return { width, height, rgba };
}

module.exports = { decode, write, compare, shrink, enlarge };
