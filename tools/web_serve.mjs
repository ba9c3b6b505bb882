// web_serve.mjs -- serves a folder on this machine for the browser build:
//   node tools/web_serve.mjs FOLDER [PORT]
// Prints the address ("Play: http://localhost:PORT/") once it listens. A file is sent
// brotli- or gzip-compressed when the browser accepts it and FOLDER holds the compressed
// copy (FILE.br, FILE.gz). PORT 0, or a port in use, takes a free one.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const root = process.argv[2] || 'build/web';
const wanted = Number(process.argv[3] ?? 8080);
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

const server = createServer(async (req, res) => {
  const path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
  const name = normalize(path === '/' ? '/index.html' : path);
  if (name.includes('..') || !types[extname(name)]) {
    res.writeHead(404).end('not found');
    return;
  }
  const accepts = String(req.headers['accept-encoding'] || '');
  const headers = { 'Content-Type': types[extname(name)], 'Cache-Control': 'no-cache', Vary: 'Accept-Encoding' };
  for (const [encoding, suffix] of [['br', '.br'], ['gzip', '.gz'], [null, '']]) {
    if (encoding && !accepts.includes(encoding)) continue;
    try {
      const body = await readFile(join(root, name + suffix));
      if (encoding) headers['Content-Encoding'] = encoding;
      headers['Content-Length'] = body.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : body);
      return;
    } catch {
      // try the next form
    }
  }
  res.writeHead(404).end('not found');
});

function listen(port) {
  server.once('error', (error) => {
    if (error.code === 'EADDRINUSE' && port !== 0) listen(0);
    else throw error;
  });
  server.listen(port, '127.0.0.1', () => {
    console.log(`Play: http://localhost:${server.address().port}/`);
  });
}
listen(wanted);
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => server.close(() => process.exit(0)));
