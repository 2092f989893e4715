// Manifold's boolean (the npm package manifold-3d, WebAssembly, one thread)
// on two operands handed over in a file, for the mesh boolean benchmark.
//
//   node manifold_boolean.mjs <operands file> <union|difference|intersection> [runs] [result file]
//
// The file holds operand A then operand B, each as: uint32 vertex count,
// uint32 triangle count, the vertices (three float32 each), the triangles
// (three uint32 each), little-endian. The package is looked for under
// $QUIL_PEERS_DIR (scripts/setup --peers installs it there; default
// ~/.cache/quillom-peers). Prints one line per run:
//   ms <operation> construct_ms <building both operands> volume <v> triangles <n>
// The operation is timed with the result's mesh taken out, since Manifold
// evaluates its operations only when a result is asked for. With a result
// file named, the last run's result is written there as one mesh of the
// operands file's format, for the caller's checks.
import { readFileSync, writeFileSync } from 'node:fs';
import { homedir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [file, op = 'union', runsText = '1', resultFile] = process.argv.slice(2);
if (!file || !['union', 'difference', 'intersection'].includes(op)) {
  console.error('usage: node manifold_boolean.mjs <operands file> <union|difference|intersection> [runs]');
  process.exit(2);
}
const peers = process.env.QUIL_PEERS_DIR || join(homedir(), '.cache', 'quillom-peers');
const modulePath = join(peers, 'node_modules', 'manifold-3d', 'manifold.js');
let Module;
try {
  Module = (await import(pathToFileURL(modulePath).href)).default;
} catch (e) {
  console.error(`manifold-3d is not installed at ${modulePath} (scripts/setup --peers)`);
  process.exit(3);
}
const wasm = await Module();
wasm.setup();
const { Manifold, Mesh } = wasm;

const bytes = readFileSync(file);
const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
let at = 0;
function readOperand() {
  if (at + 8 > view.byteLength) throw new Error('the operands file is too short');
  const vertices = view.getUint32(at, true), triangles = view.getUint32(at + 4, true);
  at += 8;
  const need = vertices * 12 + triangles * 12;
  if (at + need > view.byteLength) throw new Error('the operands file is too short');
  const positions = new Float32Array(vertices * 3);
  for (let i = 0; i < positions.length; ++i, at += 4) positions[i] = view.getFloat32(at, true);
  const corners = new Uint32Array(triangles * 3);
  for (let i = 0; i < corners.length; ++i, at += 4) {
    corners[i] = view.getUint32(at, true);
    if (corners[i] >= vertices) throw new Error('a triangle names a vertex past the end');
  }
  return { positions, corners };
}
const a = readOperand(), b = readOperand();

function build(o) {
  const mesh = new Mesh({ numProp: 3, vertProperties: o.positions, triVerts: o.corners });
  mesh.merge();
  const m = new Manifold(mesh);
  if (m.status() !== 'NoError') throw new Error(`an operand is not a closed manifold: ${m.status()}`);
  return m;
}

const runs = Math.max(1, parseInt(runsText, 10) || 1);
for (let r = 0; r < runs; ++r) {
  const t0 = performance.now();
  const ma = build(a), mb = build(b);
  const t1 = performance.now();
  const result = op === 'union' ? ma.add(mb) : op === 'difference' ? ma.subtract(mb) : ma.intersect(mb);
  const out = result.getMesh();
  const t2 = performance.now();
  console.log(`ms ${(t2 - t1).toFixed(3)} construct_ms ${(t1 - t0).toFixed(3)} volume ${result.volume()} triangles ${out.numTri}`);
  if (resultFile && r === runs - 1) {
    const vertices = out.numVert, triangles = out.numTri, stride = out.numProp;
    const buf = Buffer.alloc(8 + vertices * 12 + triangles * 12);
    buf.writeUInt32LE(vertices, 0);
    buf.writeUInt32LE(triangles, 4);
    let w = 8;
    for (let v = 0; v < vertices; ++v)
      for (let k = 0; k < 3; ++k, w += 4) buf.writeFloatLE(out.vertProperties[v * stride + k], w);
    for (let i = 0; i < triangles * 3; ++i, w += 4) buf.writeUInt32LE(out.triVerts[i], w);
    writeFileSync(resultFile, buf);
  }
  ma.delete(); mb.delete(); result.delete();
}
