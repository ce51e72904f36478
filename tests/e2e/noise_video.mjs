// A WebM video of noise made in the browser itself: its encoder turns frames of noise (which do
// not compress, so the file is large for its length) into VP8, and webm_file.mjs writes them.
import { writeFileSync } from 'node:fs';

import { webmFile } from './webm_file.mjs';

// Runs in the page: encodes the video and returns its frames, their bytes as one base64 text.
async function encodeNoise({ width, height, frameRate, seconds, bitrate }) {
  const frames = [];
  const parts = [];
  let failure = null;
  const encoder = new VideoEncoder({
    output: (chunk) => {
      const bytes = new Uint8Array(chunk.byteLength);
      chunk.copyTo(bytes);
      frames.push({ key: chunk.type === 'key', ms: Math.round(chunk.timestamp / 1000), size: bytes.length });
      parts.push(bytes);
    },
    error: (e) => { failure = e; },
  });
  encoder.configure({ codec: 'vp8', width, height, bitrate, framerate: frameRate });
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d');
  const image = context.createImageData(width, height);
  const pixels = new Uint32Array(image.data.buffer);
  let seed = 2463534242;
  const count = frameRate * seconds;
  for (let i = 0; i < count && !failure; ++i) {
    for (let p = 0; p < pixels.length; ++p) {
      seed ^= seed << 13; seed ^= seed >>> 17; seed ^= seed << 5;
      pixels[p] = seed | 0xff000000;
    }
    context.putImageData(image, 0, 0);
    const frame = new VideoFrame(canvas, { timestamp: Math.round((i * 1e6) / frameRate) });
    encoder.encode(frame, { keyFrame: i % frameRate === 0 });
    frame.close();
    while (encoder.encodeQueueSize > 4) await new Promise((r) => setTimeout(r, 1));
  }
  await encoder.flush();
  if (failure) throw failure;
  let binary = '';
  for (const bytes of parts) {
    for (let at = 0; at < bytes.length; at += 32768) {
      binary += String.fromCharCode(...bytes.subarray(at, at + 32768));
    }
  }
  return { frames, data: btoa(binary) };
}

// Makes the video in the page, which must be of a trustworthy origin (127.0.0.1 is), and writes
// it to file; returns its size in bytes. video: { width, height, frameRate, seconds, bitrate }.
export async function makeNoiseVideo(page, video, file) {
  const { frames, data } = await page.evaluate(encodeNoise, video);
  const bytes = Buffer.from(data, 'base64');
  let at = 0;
  const withData = frames.map((f) => ({ ...f, data: bytes.subarray(at, (at += f.size)) }));
  const webm = webmFile(withData, video.width, video.height, video.seconds * 1000);
  writeFileSync(file, webm);
  return webm.length;
}

